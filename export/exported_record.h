// One record as the exporter hands it to the writer of the output format,
// and the writer's interface.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/format/calendar_key.h"
#include "common/format/record.h"
#include "common/format/record_scan.h"
#include "export/column_names.h"
#include "export/field_binding.h"
#include "export/iso_stamp.h"

namespace fv {

struct ExportedRecord {
  uint32_t ordinal = 0;  // 1 for the first record behind the header record
  uint32_t offset = 0;   // where its header begins, as fvsweep -a shows it
  uint32_t id = 0;
  int16_t kind = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  std::optional<IsoStamp> stamp;  // none for an invalid stamp
  // A data record of a field-coded database: its values by column.
  const BoundRecord* fields = nullptr;
  // A data record of a text database (up to its first NUL), of a raw one,
  // or the whole body of a key, free, other or damaged record.
  std::span<const uint8_t> body;
  BodyLayout layout = BodyLayout::Raw;
  std::optional<CalendarKey> calendarKey;  // keys of calendar databases
  bool damaged = false;                    // cut short by the end of the file
  // How a record of a salvaged file was found; none when not salvaging.
  struct Salvage {
    FoundBy found = FoundBy::Walk;
    bool doubtful = false;
    uint16_t lengthInFile = 0;  // the header's length
    uint16_t lengthTaken = 0;   // shorter when repaired
  };
  std::optional<Salvage> salvage;
};

// Bytes of a salvaged file that no record claims.
struct ExportedGap {
  uint32_t offset = 0;
  std::span<const uint8_t> bytes;
};

// The file whose records come next.
struct ExportedFile {
  std::string name;
  std::string databaseName;  // the header's, as the file's 8-bit bytes
  DbType dbType{};
  BodyLayout layout = BodyLayout::Raw;
  const Form* form = nullptr;
  std::vector<Column> columns;  // every column of the form, for field-coded types
  std::vector<size_t> chosen;   // the columns to write, as indexes into columns
  std::vector<StrayColumn> strays;  // CSV: the columns of values no field takes
  unsigned own = 0;             // the record's own columns to write, ownBit()s
  bool writes(OwnColumn c) const { return (own & ownBit(c)) != 0; }
  bool salvaged = false;        // its records say how they were found
};

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // False when this file cannot go into the same output as the files
  // before it (a CSV header is fixed by the first file); why is in reason.
  virtual bool beginFile(const ExportedFile& file, std::string& reason) = 0;
  // False once the output is gone: nothing more need be exported.
  virtual bool record(const ExportedRecord& record) = 0;
  // A writer that must have seen every record of a file before it writes
  // them hands out the writer of a first pass, which takes the same
  // records and writes nothing; none for the others.
  virtual RecordWriter* firstPass() { return nullptr; }
  // Only the JSON writers show gaps; the others take them and go on.
  virtual bool gap(const ExportedGap&) { return true; }
  // Once, after the last file.
  virtual void finish() = 0;
};

}  // namespace fv
