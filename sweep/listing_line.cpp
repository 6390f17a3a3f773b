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

using listing_detail::DECIMAL_PAIRS;
using listing_detail::putDecimal;
using listing_detail::putHex;
using listing_detail::putHex4;
using listing_detail::putText;

// The longest record line: a label, a six-character kind, an eight-digit
// id and a length with their texts; a stamp, whose year may take three
// digits.
constexpr size_t RECORD_LINE_MAX = 40;
constexpr size_t STAMP_MAX = 25;

namespace {

// "%02d" of a value below 100.
char* putPair(char* p, unsigned value) {
  std::memcpy(p, &DECIMAL_PAIRS[2 * value], 2);
  return p + 2;
}

// "%02d" of a stamp's year counted from 1900: 80 to 207. The years of a
// file are in no order, and a branch on the third digit would be guessed
// wrong half the time: the digit is written always, and overwritten when
// it is not one.
char* putStampYear(char* p, unsigned year) {
  *p = static_cast<char>('0' + year / 100);
  p += year >= 100 ? 1 : 0;
  return putPair(p, year % 100);
}

}  // namespace

void appendPosition(ListingLine& line, uint32_t position) {
  char* p = line.reserve(16);
  *p++ = '@';
  p = putHex(p, position, 6);
  *p++ = ' ';
  line.commit(p);
}

void appendRecordLine(ListingLine& line, RecordTag tag, const RecordHeader& header) {
  // In the order of the tags, each padded to eight characters, which go
  // in one move: what follows overwrites the padding.
  static constexpr char LABELS[][8] = {"FREE:", "BASE:", "KEY: ", "TEMP:", "OTHR:"};
  bool other = tag == RecordTag::Other;
  char* p = line.reserve(RECORD_LINE_MAX);
  std::memcpy(p, LABELS[static_cast<size_t>(tag)], 8);
  p = tag == RecordTag::Free ? putDecimal(p + 5, header.kind, 4, '0')
                             : putHex4(p + 5, static_cast<uint16_t>(header.kind));
  // "  id:", or " id:" behind OTHR, likewise.
  static constexpr char ID_TEXT[] = "  id:   ";
  std::memcpy(p, &ID_TEXT[other ? 1 : 0], 8);
  p = putHex(p + (other ? 4 : 5), header.id, 4);
  p = putText(p, " len:");
  line.commit(putHex4(p, header.length));
}

// The fields are taken straight from their bits: each is below 100 but the
// year, which is 80 to 207 once counted from 1900.
void printStamp(ListingLine& line, const RecordHeader& header) {
  unsigned date = header.date;
  unsigned time = header.time;
  char* p = putText(line.reserve(STAMP_MAX), " DATE:");
  p = putPair(p, (date & DATE_MONTH_MASK) >> DATE_MONTH_SHIFT);
  *p++ = '/';
  p = putPair(p, date & DATE_DAY_MASK);
  *p++ = '/';
  p = putStampYear(p, (date >> DATE_YEAR_SHIFT) + (FIRST_STAMP_YEAR - 1900));
  p = putText(p, "  ");
  p = putPair(p, time >> TIME_HOURS_SHIFT);
  *p++ = ':';
  p = putPair(p, (time & TIME_MINUTES_MASK) >> TIME_MINUTES_SHIFT);
  *p++ = ':';
  line.commit(putPair(p, (time & TIME_SECONDS_MASK) * 2));
}

void appendKeyText(ListingLine& line, std::span<const uint8_t> key) {
  size_t n = std::min(key.size(), STRING_PRINT_LIMIT);
  const void* nul = std::memchr(key.data(), '\0', n);
  if (nul != nullptr) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - key.data());
  char* p = putText(line.reserve(STRING_PRINT_LIMIT + 4), " \"");
  copyLineText(p, reinterpret_cast<const char*>(key.data()), n);
  line.commit(putText(p + n, "\"\n"));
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
