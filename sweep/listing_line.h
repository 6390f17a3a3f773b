// The cleaner's listing lines, built from digit tables straight into the
// room standard output hands out: a listing of a million records makes
// several million fields, and a general format call for each of them cost
// most of the run. The fields follow the rules the listing has always
// printed by: numbers are the 16-bit (or, for ids and positions, 32-bit)
// values, a width is a minimum that never cuts a value, zero padding goes
// in front of a minus sign, and a string stops at its NUL and at 200
// characters, a null one printing as nothing.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "common/platform/platform.h"
#include "common/text/platform_out.h"

namespace fv {

namespace listing_detail {

// "00" to "99" and "00" to "FF", two characters to an entry.
constexpr std::array<char, 200> decimalPairs() {
  std::array<char, 200> pairs{};
  for (size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

constexpr std::array<char, 512> hexPairs() {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = digits[i >> 4];
    pairs[2 * i + 1] = digits[i & 0xF];
  }
  return pairs;
}

inline constexpr std::array<char, 200> DECIMAL_PAIRS = decimalPairs();
inline constexpr std::array<char, 512> HEX_PAIRS = hexPairs();

inline size_t decimalDigitCount(uint32_t magnitude) {
  if (magnitude < 100) return magnitude < 10 ? 1 : 2;
  if (magnitude < 10000) return magnitude < 1000 ? 3 : 4;
  size_t count = 5;
  for (uint32_t rest = magnitude / 100000; rest > 0; rest /= 10) ++count;
  return count;
}

inline size_t hexDigitCount(uint32_t value) {
  return static_cast<size_t>(std::bit_width(value | 1) + 3) / 4;  // 0 has one digit
}

// Writes the count digits of magnitude that end at end, two at a time
// from the right.
inline void decimalBefore(char* end, uint32_t magnitude, size_t count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &DECIMAL_PAIRS[2 * (magnitude % 100)], 2);
    magnitude /= 100;
  }
  if (count == 1) end[-1] = static_cast<char>('0' + magnitude);
}

// The put functions write a field at p and give the place behind it. The
// caller has made room: a 16-bit decimal field takes at most
// max(width, 6) characters, a hexadecimal one 8.
inline char* putDecimal(char* p, int16_t value, size_t width, char pad) {
  uint32_t magnitude = value < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(value))
                                 : static_cast<uint32_t>(value);
  size_t count = decimalDigitCount(magnitude);
  size_t size = std::max(width, count + (value < 0 ? 1 : 0));
  // Zeros in front of a value are its own leading digits.
  if (value >= 0 && pad == '0') count = size;
  for (size_t i = 0; i < size - count; ++i) p[i] = pad;
  decimalBefore(p + size, magnitude, count);
  if (value < 0) p[size - count - 1] = '-';
  return p + size;
}

// "%lu": a 32-bit count, at most ten digits.
inline char* putCount(char* p, uint32_t value) {
  size_t count = decimalDigitCount(value);
  decimalBefore(p + count, value, count);
  return p + count;
}

// "%02d", nearly always two digits.
inline char* putTwoDigits(char* p, int16_t value) {
  if (value < 0 || value >= 100) return putDecimal(p, value, 2, '0');
  std::memcpy(p, &DECIMAL_PAIRS[2 * static_cast<size_t>(value)], 2);
  return p + 2;
}

// "%04X" of a 16-bit value: always its four digits.
inline char* putHex4(char* p, uint16_t value) {
  std::memcpy(p, &HEX_PAIRS[2 * (value >> 8)], 2);
  std::memcpy(p + 2, &HEX_PAIRS[2 * (value & 0xFF)], 2);
  return p + 4;
}

// At least width digits, width at most 8; the padding zeros are the
// value's own leading digits. All eight digit places are written, the
// field's digits first: the value is shifted to the top, so that how many
// digits it has costs no branch. The places behind the field are left for
// what follows to overwrite.
inline char* putHex(char* p, uint32_t value, size_t width) {
  size_t size = std::max(width, hexDigitCount(value));
  uint32_t top = value << (4 * (8 - size));  // size is 1 to 8
  putHex4(p, static_cast<uint16_t>(top >> 16));
  putHex4(p + 4, static_cast<uint16_t>(top));
  return p + size;
}

// For literals, whose length the compiler knows.
inline char* putText(char* p, std::string_view literal) {
  std::memcpy(p, literal.data(), literal.size());
  return p + literal.size();
}

// "%02d" of a value below 100.
inline char* putPair(char* p, unsigned value) {
  std::memcpy(p, &DECIMAL_PAIRS[2 * value], 2);
  return p + 2;
}

// "%02d" of a stamp's year counted from 1900: 80 to 207. The years of a
// file are in no order, and a branch on the third digit would be guessed
// wrong half the time: the digit is written always, and overwritten when
// it is not one.
inline char* putStampYear(char* p, unsigned year) {
  *p = static_cast<char>('0' + year / 100);
  p += year >= 100 ? 1 : 0;
  return putPair(p, year % 100);
}

}  // namespace listing_detail

// The fields of a record's line, each written at p, which has room for
// its _ROOM, giving the place behind it. Inline: a listing writes them for
// every record, most of them into one piece reserved for the whole line.
enum class RecordTag { Free, Base, Key, Template, Other };

// "@pppppp " in front of a record.
constexpr size_t POSITION_ROOM = 10;
inline char* putPosition(char* p, uint32_t position) {
  *p = '@';
  p = listing_detail::putHex(p + 1, position, 6);
  *p = ' ';
  return p + 1;
}

// "FREE:kkkk  id:iiii len:llll" and its likes. A free record's kind is
// decimal, the others' hexadecimal; OTHR has one blank less before "id:".
// The room takes in the label, a six-character kind, an eight-digit id and
// the length with their texts, and the padding the labels are moved with.
constexpr size_t RECORD_FIELDS_ROOM = 40;
inline char* putRecordFields(char* p, RecordTag tag, const RecordHeader& header) {
  using namespace listing_detail;
  // In the order of the tags, each padded to eight characters, which go
  // in one move: what follows overwrites the padding.
  static constexpr char LABELS[][8] = {"FREE:", "BASE:", "KEY: ", "TEMP:", "OTHR:"};
  static constexpr char ID_TEXT[] = "  id:   ";  // " id:" from its second character
  bool other = tag == RecordTag::Other;
  std::memcpy(p, LABELS[static_cast<size_t>(tag)], 8);
  p = tag == RecordTag::Free ? putDecimal(p + 5, header.kind, 4, '0')
                             : putHex4(p + 5, static_cast<uint16_t>(header.kind));
  std::memcpy(p, &ID_TEXT[other ? 1 : 0], 8);
  p = putHex(p + (other ? 4 : 5), header.id, 4);
  p = putText(p, " len:");
  return putHex4(p, header.length);
}

// " DATE:mm/dd/yy  hh:mm:ss" of the record's stamps. The fields are taken
// straight from their bits: each is below 100 but the year, which is 80 to
// 207 once counted from 1900 and may take three digits.
constexpr size_t STAMP_ROOM = 25;
inline char* putStamp(char* p, const RecordHeader& header) {
  using namespace listing_detail;
  unsigned date = header.date;
  unsigned time = header.time;
  p = putText(p, " DATE:");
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
  return putPair(p, (time & TIME_SECONDS_MASK) * 2);
}

// Builds a line (or a few) field by field in place in standard output,
// which takes it in one piece.
class ListingLine {
 public:
  explicit ListingLine(Platform& sys) : out_(sys) {}

  ListingLine& text(std::string_view literal) {
    out_.put(literal);
    return *this;
  }

  ListingLine& character(char c) {
    out_.put(c);
    return *this;
  }

  // The value's decimal digits, with pad in front up to width; a '0' pad
  // goes in front of the minus sign.
  ListingLine& decimal(int16_t value, size_t width = 0, char pad = ' ') {
    commit(listing_detail::putDecimal(reserve(std::max<size_t>(width, 6)), value, width, pad));
    return *this;
  }

  // A 32-bit count, unsigned and unpadded.
  ListingLine& count(uint32_t value) {
    commit(listing_detail::putCount(reserve(10), value));
    return *this;
  }

  // "%02d": the stamps' and dates' fields.
  ListingLine& twoDigits(int16_t value) {
    commit(listing_detail::putTwoDigits(reserve(6), value));
    return *this;
  }

  // Upper-case hexadecimal digits, zero-padded up to width (at most 8).
  ListingLine& hex(uint32_t value, size_t width) {
    commit(listing_detail::putHex(reserve(8), value, width));
    return *this;
  }

  // Room for n characters to be written through the pointer given; commit
  // takes the place behind the last one written.
  char* reserve(size_t n) { return out_.reserve(n); }
  void commit(const char* end) { out_.commit(end); }

  // Up to the NUL, at most 200 characters; nothing for a null string.
  ListingLine& cString(const char* s);

  // Puts out what was built; the end of the line's scope does it too.
  void flush() { out_.flush(); }

 private:
  PlatformOut out_;
};

// The fields above, each on its own, with no line end. The record line of
// each handler shows whatever kind the header names: an OTHR line shows
// any kind.
void appendPosition(ListingLine& line, uint32_t position);
void appendRecordLine(ListingLine& line, RecordTag tag, const RecordHeader& header);
void printStamp(ListingLine& line, const RecordHeader& header);
// The key as the KEY line ends with it: ` "text"` and the line end, the
// text up to a NUL and at most 200 characters.
void appendKeyText(ListingLine& line, std::span<const uint8_t> key);

// The per-file counters. The old tools kept them in 16 bits, and a file of
// 32,768 records or more printed negative counts; 32 bits hold every count
// a file of 32-bit positions can reach, and print the same below 32,768.
struct RecordCounts {
  uint32_t total = 0;
  uint32_t base = 0;
  uint32_t key = 0;
  uint32_t free = 0;
  uint32_t other = 0;
  uint32_t freeSpace = 0;
};

void appendTotals(ListingLine& line, const RecordCounts& counts);

}  // namespace fv
