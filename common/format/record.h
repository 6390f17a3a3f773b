// The record stream of a database file: the 12-byte record header in front
// of every record, and the file header record that opens the file.
//
//   record header (12 bytes)         file header body (36 bytes)
//   +0  u32 id                       +0   u16 version (must be 5)
//   +4  i16 kind                     +2   u16 dbType
//   +6  u16 length of the body       +4   10 bytes carried unchanged
//   +8  u16 date (DosDate)           +14  22 bytes name, NUL-terminated
//   +10 u16 time (DosTime)
//
// The first record is the file header record, so the second record of
// every database file begins at offset 48.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/format/bytes.h"
#include "common/platform/platform.h"

namespace fv {

constexpr size_t RECORD_HEADER_SIZE = 12;
constexpr size_t RH_ID = 0;
constexpr size_t RH_KIND = 4;
constexpr size_t RH_LENGTH = 6;
constexpr size_t RH_DATE = 8;
constexpr size_t RH_TIME = 10;

constexpr size_t FILE_HEADER_SIZE = 36;
constexpr size_t FH_VERSION = 0;
constexpr size_t FH_DB_TYPE = 2;
constexpr size_t FH_NAME = 14;
constexpr size_t FILE_NAME_SIZE = 22;
constexpr uint16_t FILE_VERSION = 5;
constexpr uint32_t FIRST_RECORD_OFFSET = RECORD_HEADER_SIZE + FILE_HEADER_SIZE;

enum RecordKind : int16_t { Header = 0, Base = 1, Key = 2, Free = 3, Template = 5 };

// The database types the tools know; a file of any other type is still a
// database. CalendarDataText and CalendarDataRaw go by one name on the
// cleaner's "Type:" line, but their data records are read differently.
enum DbType : uint16_t {
  FreeForm = 100,
  PhoneMessage = 101,    // obsolete; the converter makes it a UserDefinedTemplate
  NameAndAddress = 102,  // obsolete; the converter makes it a UserDefinedTemplate
  Autodialer = 103,
  UserDefinedTemplate = 104,  // its form is held in a Template record of the file
  CalendarNames = 120,
  CalendarDataText = 121,
  CalendarDataRaw = 122,
  Calendar = 123,  // its Key records hold calendar keys
};

// How the body of a data record is laid out: text ended by its first NUL or
// the end of the body, a list of field values, or bytes of no known layout.
enum class BodyLayout { Text, FieldValues, Raw };

struct RecordHeader {
  uint32_t id = 0;
  int16_t kind = 0;
  uint16_t length = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};

// The 36 bytes as read, so that a rewrite carries every byte along.
struct FileHeader {
  std::array<uint8_t, FILE_HEADER_SIZE> bytes{};

  uint16_t version() const;
  DbType dbType() const;
  void setDbType(DbType dbType);
  // The name up to its NUL, never beyond the 22 bytes of its field.
  std::string_view name() const;
};

// Whether byte `at` of a record's image (its 12 header bytes, then its
// body) is one of the stamp's four bytes.
constexpr bool isStampByte(size_t at) { return at >= RH_DATE && at < RH_TIME + 2; }

// Inline: the walk decodes a header for every record, and a call returns
// the header through memory, which costs more than the decoding.
inline RecordHeader decodeRecordHeader(std::span<const uint8_t, RECORD_HEADER_SIZE> bytes) {
  RecordHeader header;
  header.id = getU32(bytes, RH_ID);
  header.kind = getI16(bytes, RH_KIND);
  header.length = getU16(bytes, RH_LENGTH);
  header.date = getU16(bytes, RH_DATE);
  header.time = getU16(bytes, RH_TIME);
  return header;
}
void encodeRecordHeader(const RecordHeader& header, std::span<uint8_t, RECORD_HEADER_SIZE> bytes);

// Reads 12 bytes at the current position: 0 to 12 for what came, -1 when
// the read failed.
int readRecordHeader(File& file, RecordHeader& header);

// Writes the 12 header bytes at the current position: true when all went.
bool writeRecordHeader(File& file, const RecordHeader& header);

// The acceptance rule, applied at offset 0: a whole 12-byte header of kind
// 0 and length 36, then a whole 36-byte body of version 5. On true the file
// is at offset 48. Prints nothing.
bool readFileHeader(File& file, RecordHeader& header, FileHeader& fileHeader);

// Writes the header record back at offset 0: its 12-byte record header as
// it was read, then, only when all of that went, the 36-byte file header.
// True when all 48 bytes went.
bool writeFileHeader(File& file, const RecordHeader& header, const FileHeader& fileHeader);

// The text that names a database type on the cleaner's "Type:" line.
const char* databaseTypeText(DbType dbType);

// The layout of a data record's body in a database of the type.
BodyLayout dataBodyLayout(DbType dbType);

}  // namespace fv
