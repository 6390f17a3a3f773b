/*
 * Moves record headers between their byte form and RecordHeader, each field at its own offset, and
 * reads or writes them whole through a File. The read and write functions go through the decode
 * and encode pair, which must therefore stay mirror images of each other. readFileHeader builds on
 * readRecordHeader and accepts a database only when its first record has the expected kind, length
 * and version.
 */
#include "common/record.h"

#include "common/bytes.h"

namespace fv {

uint16_t FileHeader::version() const { return getU16(bytes, FH_VERSION); }
uint16_t FileHeader::dbType() const { return getU16(bytes, FH_DB_TYPE); }
void FileHeader::setDbType(uint16_t dbType) { putU16(bytes, FH_DB_TYPE, dbType); }

// The view points into bytes, so it must not outlive the FileHeader. A name that fills the whole
// field has no NUL; find then gives npos and substr returns all of it.
std::string_view FileHeader::name() const {
  std::string_view field(reinterpret_cast<const char*>(bytes.data() + FH_NAME), FILE_NAME_SIZE);
  return field.substr(0, field.find('\0'));
}

RecordHeader decodeRecordHeader(std::span<const uint8_t, RECORD_HEADER_SIZE> bytes) {
  RecordHeader header;
  header.id = getU32(bytes, RH_ID);
  header.kind = getI16(bytes, RH_KIND);
  header.length = getU16(bytes, RH_LENGTH);
  header.date = getU16(bytes, RH_DATE);
  header.time = getU16(bytes, RH_TIME);
  return header;
}

void encodeRecordHeader(const RecordHeader& header, std::span<uint8_t, RECORD_HEADER_SIZE> bytes) {
  putU32(bytes, RH_ID, header.id);
  putI16(bytes, RH_KIND, header.kind);
  putU16(bytes, RH_LENGTH, header.length);
  putU16(bytes, RH_DATE, header.date);
  putU16(bytes, RH_TIME, header.time);
}

// A short count is passed on, so that the caller can tell a cut header from a failed read (-1). In
// both cases header keeps its old value.
int readRecordHeader(File& file, RecordHeader& header) {
  std::array<uint8_t, RECORD_HEADER_SIZE> bytes;  // decoded only when read whole
  int32_t got = file.read(bytes.data(), RECORD_HEADER_SIZE);
  if (got < 0) return -1;
  if (got == static_cast<int32_t>(RECORD_HEADER_SIZE)) header = decodeRecordHeader(bytes);
  return got;
}

bool writeRecordHeader(File& file, const RecordHeader& header) {
  std::array<uint8_t, RECORD_HEADER_SIZE> bytes{};
  encodeRecordHeader(header, bytes);
  return file.write(bytes.data(), RECORD_HEADER_SIZE) == static_cast<int32_t>(RECORD_HEADER_SIZE);
}

// Reads from the current position, so the caller seeks to the start first. On false, header and
// fileHeader may already hold what was read.
bool readFileHeader(File& file, RecordHeader& header, FileHeader& fileHeader) {
  if (readRecordHeader(file, header) != static_cast<int>(RECORD_HEADER_SIZE)) return false;
  if (header.kind != Header || header.length != FILE_HEADER_SIZE) return false;
  if (file.read(fileHeader.bytes.data(), FILE_HEADER_SIZE) != static_cast<int32_t>(FILE_HEADER_SIZE))
    return false;
  return fileHeader.version() == FILE_VERSION;
}

const char* databaseTypeText(uint16_t dbType) {
  switch (dbType) {
    case 100: return "FREE FORM FOLVEX";
    case 101: return "PHONE MESSAGE TEMPLATE (obselete)";
    case 102: return "NAME & ADDRESS TEMPLATE (obselete)";
    case 103: return "AUTODIALER TEMPLATE";
    case 104: return "USER DEFINED TEMPLATE";
    case 120: return "CALENDAR NAMES (obselete)";
    case 121: return "CALENDAR DATA (obselete)";
    case 122: return "CALENDAR DATA (obselete)";
    case 123: return "CALENDAR";
    default: return "OTHER";
  }
}

}  // namespace fv
