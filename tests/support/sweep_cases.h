// The cleaner's cases: a database file, the switches behind its name, what
// the cleaner prints and the file afterwards, as the listing and compaction
// rules give them. The end-to-end tests run them through the built program;
// the fault injection runs their files with failing operations.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fixture_writer.h"

namespace fv::test {

struct SweepCase {
  const char* name;
  Bytes before;
  std::vector<std::string> args;  // behind the file name
  std::string out;
  Bytes after;
};

std::vector<SweepCase> sweepCases();
inline void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// The lines every run prints for a file: the header lines and the totals.
std::string head(const std::string& file, const std::string& name, const std::string& type);
std::string totals(int total, int base, int key, int free, int other, int freeSpace);
std::string saved(int bytes);

extern const std::string FREE_FORM;

}  // namespace fv::test
