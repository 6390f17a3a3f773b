// Builds database files byte by byte for tests, the sample database and the
// benchmark: a header record, then any records, then any stray bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/format/record.h"
#include "common/format/template_def.h"

namespace fv::test {

using Bytes = std::vector<uint8_t>;

struct RecordSpec {
  int16_t kind = 0;
  Bytes body;
  uint32_t id = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};

class FixtureWriter {
 public:
  explicit FixtureWriter(DbType dbType, std::string_view name = "TEST DATA");

  FixtureWriter& record(const RecordSpec& spec);
  FixtureWriter& record(int16_t kind, Bytes body, uint32_t id = 0);
  // A record whose header declares `length` but whose body is cut short.
  FixtureWriter& cutShort(int16_t kind, uint16_t length, size_t bytesPresent, uint32_t id = 0);
  FixtureWriter& raw(const Bytes& bytes);
  // Overwrites the header record's fields, for files that must be refused.
  FixtureWriter& headerKind(int16_t kind);
  FixtureWriter& headerLength(uint16_t length);
  FixtureWriter& version(uint16_t version);

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The 12 header bytes and the body of one record.
Bytes recordBytes(const RecordSpec& spec);

// One field value: its 3-byte header and the value's bytes.
Bytes fieldValue(uint16_t fieldNumber, std::string_view value);

Bytes textBytes(std::string_view text);

// A template definition built into a record body of its own.
Bytes templateDefBytes(const TemplateLayout& layout, const TemplateWindow& window);
Bytes concat(std::initializer_list<Bytes> parts);

bool operator==(const RecordSpec& a, const RecordSpec& b);

constexpr uint64_t MIXED_SEED = 0x5EED2026;

// The benchmark's database "LARGE DATABASE" of recordCount records, the same
// bytes for the same arguments: about 45% data records of a filled-in form,
// 40% keys, 10% free records spread through, and 5% of other kinds.
// Another seed gives another database of the same make.
bool writeMixedDatabase(const std::string& path, DbType dbType, long recordCount,
                        uint64_t seed = MIXED_SEED);

}  // namespace fv::test
