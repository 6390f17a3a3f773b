#include "sweep/listing_line.h"

#include <cstring>

#include "common/format/dos_date.h"
#include "common/text/format.h"

namespace fv {

ListingLine& ListingLine::cString(const char* s) {
  if (s == nullptr) return *this;
  // memchr reads no further than the NUL it finds.
  const void* nul = std::memchr(s, '\0', STRING_PRINT_LIMIT);
  size_t n = nul == nullptr ? STRING_PRINT_LIMIT
                            : static_cast<size_t>(static_cast<const char*>(nul) - s);
  return text(std::string_view(s, n));
}

using listing_detail::putDecimal;
using listing_detail::putHex;
using listing_detail::putText;
using listing_detail::putTwoDigits;

// The longest record line: a label, a six-character kind, an eight-digit
// id and a length with their texts; the longest stamp: six fields of up to
// six characters with theirs.
constexpr size_t RECORD_LINE_MAX = 40;
constexpr size_t STAMP_MAX = 56;

void appendPosition(ListingLine& line, uint32_t position) {
  char* p = line.reserve(16);
  *p++ = '@';
  p = putHex(p, position, 6);
  *p++ = ' ';
  line.commit(p);
}

void appendRecordLine(ListingLine& line, RecordTag tag, const RecordHeader& header) {
  constexpr std::string_view LABELS[] = {"FREE:", "BASE:", "KEY: ", "TEMP:", "OTHR:"};
  char* p = putText(line.reserve(RECORD_LINE_MAX), LABELS[static_cast<size_t>(tag)]);
  p = tag == RecordTag::Free ? putDecimal(p, header.kind, 4, '0')
                             : putHex(p, static_cast<uint16_t>(header.kind), 4);
  p = putText(p, tag == RecordTag::Other ? " id:" : "  id:");
  p = putHex(p, header.id, 4);
  p = putText(p, " len:");
  line.commit(putHex(p, header.length, 4));
}

void printStamp(ListingLine& line, const RecordHeader& header) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(header.date, &year, &month, &day);
  unpackTime(header.time, &hours, &minutes, &seconds);
  char* p = putText(line.reserve(STAMP_MAX), " DATE:");
  p = putTwoDigits(p, month);
  *p++ = '/';
  p = putTwoDigits(p, day);
  *p++ = '/';
  p = putTwoDigits(p, static_cast<int16_t>(year - 1900));
  p = putText(p, "  ");
  p = putTwoDigits(p, hours);
  *p++ = ':';
  p = putTwoDigits(p, minutes);
  *p++ = ':';
  line.commit(putTwoDigits(p, seconds));
}

void appendKeyText(ListingLine& line, std::span<const uint8_t> key) {
  size_t n = std::min(key.size(), STRING_PRINT_LIMIT);
  const void* nul = std::memchr(key.data(), '\0', n);
  if (nul != nullptr) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - key.data());
  line.text(" \"").text(std::string_view(reinterpret_cast<const char*>(key.data()), n)).text("\"\n");
}

void appendTotals(ListingLine& line, const RecordCounts& c) {
  line.text("Total Records: ").count(c.total);
  line.text("  Base: ").count(c.base);
  line.text("  Key: ").count(c.key);
  line.text("  Free: ").count(c.free);
  line.text("  Other: ").count(c.other);
  line.text("  Free Space: ").count(c.freeSpace).character('\n');
}

}  // namespace fv
