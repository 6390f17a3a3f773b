// A database whose values and labels try every rule of the CSV and the
// workbook: every byte from 0x01 to 0xFF, line breaks of each kind,
// leading zeros, texts that look like numbers, dates and formulas, a value
// of the most bytes a field holds, and labels that clash with the record's
// own columns and with each other. The readers' tests read its exports
// back and compare with what is here.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fixture_writer.h"

namespace fv::test {

// The header as every reader must name the columns, split by '|'.
extern const std::string AWKWARD_HEADER;

// The records' values as the file holds them, in the old code page, one
// list of the form's columns for each record.
std::vector<std::vector<std::string>> awkwardRecords();

// The file, named READERS within.
Bytes awkwardDatabase();

// What a reader's script prints for the export: the header, then a line
// for each record, the hex of each of its form columns' values decoded
// into UTF-8 and passed through change, split by ' '. The form's columns
// are the last six of each row.
std::string awkwardReadBack(std::string (*change)(const std::string& utf8));

// Python's csv printing a CSV export, named on its command line, as
// awkwardReadBack has it.
inline constexpr const char* AWKWARD_CSV_SCRIPT = R"script(
import sys, csv
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
print("|".join(rows[0]))
for row in rows[1:]:
    print(" ".join(v.encode("utf-8").hex() for v in row[-6:]))
)script";

}  // namespace fv::test
