/*
 * Converts record headers and the file header between bytes on disk and structs, and maps a
 * database type to its display text and body layout. Reads and writes work at the file's current
 * position, so the caller must place the file first; writeFileHeader alone seeks by itself. The
 * file header's body stays as raw bytes which the accessors decode on demand, so a read followed
 * by a rewrite preserves bytes that no accessor touches.
 */
#include "common/format/record.h"

#include "common/format/bytes.h"

namespace fv {

uint16_t FileHeader::version() const { return getU16(bytes, FH_VERSION); }
DbType FileHeader::dbType() const { return static_cast<DbType>(getU16(bytes, FH_DB_TYPE)); }
void FileHeader::setDbType(DbType dbType) { putU16(bytes, FH_DB_TYPE, dbType); }

// The view points into this FileHeader's own bytes and must not outlive it. With no NUL in the
// field, find gives npos and substr returns all 22 characters.
std::string_view FileHeader::name() const {
  std::string_view field(reinterpret_cast<const char*>(bytes.data() + FH_NAME), FILE_NAME_SIZE);
  return field.substr(0, field.find('\0'));
}

void encodeRecordHeader(const RecordHeader& header, std::span<uint8_t, RECORD_HEADER_SIZE> bytes) {
  putU32(bytes, RH_ID, header.id);
  putI16(bytes, RH_KIND, header.kind);
  putU16(bytes, RH_LENGTH, header.length);
  putU16(bytes, RH_DATE, header.date);
  putU16(bytes, RH_TIME, header.time);
}

int readRecordHeader(File& file, RecordHeader& header) {
  std::array<uint8_t, RECORD_HEADER_SIZE> bytes;  // decoded only when read whole
  int32_t got = file.read(bytes.data(), RECORD_HEADER_SIZE);
  if (got < 0) return -1;
  // After a short or failed read the caller's header keeps its old values.
  if (got == static_cast<int32_t>(RECORD_HEADER_SIZE)) header = decodeRecordHeader(bytes);
  return got;
}

bool writeRecordHeader(File& file, const RecordHeader& header) {
  std::array<uint8_t, RECORD_HEADER_SIZE> bytes{};
  encodeRecordHeader(header, bytes);
  return writeAll(file, bytes.data(), RECORD_HEADER_SIZE);
}

// Both outputs may already be overwritten when this returns false, for instance on a wrong
// version, so use them only on true.
bool readFileHeader(File& file, RecordHeader& header, FileHeader& fileHeader) {
  if (readRecordHeader(file, header) != static_cast<int>(RECORD_HEADER_SIZE)) return false;
  if (header.kind != Header || header.length != FILE_HEADER_SIZE) return false;
  if (!readExactly(file, fileHeader.bytes.data(), FILE_HEADER_SIZE)) return false;
  return fileHeader.version() == FILE_VERSION;
}

bool writeFileHeader(File& file, const RecordHeader& header, const FileHeader& fileHeader) {
  return file.seek(0, SeekOrigin::Start) == 0 && writeRecordHeader(file, header) &&
         writeAll(file, fileHeader.bytes.data(), FILE_HEADER_SIZE);
}

const char* databaseTypeText(DbType dbType) {
  switch (dbType) {
    case FreeForm: return "FREE FORM FOLVEX";
    case PhoneMessage: return "PHONE MESSAGE TEMPLATE (obselete)";
    case NameAndAddress: return "NAME & ADDRESS TEMPLATE (obselete)";
    case Autodialer: return "AUTODIALER TEMPLATE";
    case UserDefinedTemplate: return "USER DEFINED TEMPLATE";
    case CalendarNames: return "CALENDAR NAMES (obselete)";
    case CalendarDataText: return "CALENDAR DATA (obselete)";
    case CalendarDataRaw: return "CALENDAR DATA (obselete)";
    case Calendar: return "CALENDAR";
  }
  return "OTHER";
}

BodyLayout dataBodyLayout(DbType dbType) {
  switch (dbType) {
    case FreeForm:
    case CalendarDataText:
    case Calendar: return BodyLayout::Text;
    case PhoneMessage:
    case NameAndAddress:
    case UserDefinedTemplate:
    case CalendarNames: return BodyLayout::FieldValues;
    case Autodialer:
    case CalendarDataRaw: break;
  }
  // Types outside the enum, which dbType() passes through unchecked, also end here.
  return BodyLayout::Raw;
}

}  // namespace fv
