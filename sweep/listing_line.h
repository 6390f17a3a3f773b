// The cleaner's listing lines, built straight into a buffer from digit
// tables: a listing of a million records makes several million fields, and
// a general format call for each of them cost most of the run. The fields
// follow the rules the listing has always printed by: numbers are the
// 16-bit (or, for ids and positions, 32-bit) values, a width is a minimum
// that never cuts a value, zero padding goes in front of a minus sign, and
// a string stops at its NUL and at 200 characters, a null one printing as
// nothing.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/platform.h"
#include "common/record.h"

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

// A 16-bit value's magnitude has at most five digits.
inline size_t decimalDigitCount(uint32_t magnitude) {
  if (magnitude < 100) return magnitude < 10 ? 1 : 2;
  if (magnitude < 10000) return magnitude < 1000 ? 3 : 4;
  return 5;
}

inline size_t hexDigitCount(uint32_t value) {
  return value == 0 ? 1 : static_cast<size_t>(std::bit_width(value) + 3) / 4;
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

inline void hexBefore(char* end, uint32_t value, size_t count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, &HEX_PAIRS[2 * (value & 0xFF)], 2);
    value >>= 8;
  }
  if (count == 1) end[-1] = HEX_PAIRS[2 * value + 1];
}

}  // namespace listing_detail

// Collects a line (or a few) and hands it to writeOut in one piece. The
// fields' widths are the listing's own few characters; a longer text goes
// out in a piece of its own.
class ListingLine {
 public:
  explicit ListingLine(Platform& sys) : sys_(sys) {}
  ListingLine(const ListingLine&) = delete;
  ListingLine& operator=(const ListingLine&) = delete;
  ~ListingLine() { flush(); }

  ListingLine& text(std::string_view literal) {
    if (literal.size() > buffer_.size() - used_) return longText(literal);
    std::memcpy(buffer_.data() + used_, literal.data(), literal.size());
    used_ += literal.size();
    return *this;
  }

  ListingLine& character(char c) {
    room(1);
    buffer_[used_++] = c;
    return *this;
  }

  // The value's decimal digits, with pad in front up to width; a '0' pad
  // goes in front of the minus sign.
  ListingLine& decimal(int16_t value, size_t width = 0, char pad = ' ') {
    uint32_t magnitude = value < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(value))
                                   : static_cast<uint32_t>(value);
    size_t count = listing_detail::decimalDigitCount(magnitude);
    size_t size = std::max(width, count + (value < 0 ? 1 : 0));
    char* field = place(size, pad, size - count);
    listing_detail::decimalBefore(field + size, magnitude, count);
    if (value < 0) field[size - count - 1] = '-';
    return *this;
  }

  // Upper-case hexadecimal digits, zero-padded up to width.
  ListingLine& hex(uint32_t value, size_t width) {
    size_t count = listing_detail::hexDigitCount(value);
    size_t size = std::max(width, count);
    char* field = place(size, '0', size - count);
    listing_detail::hexBefore(field + size, value, count);
    return *this;
  }

  // Up to the NUL, at most 200 characters; nothing for a null string.
  ListingLine& cString(const char* s);

  // Hands what was built to writeOut; the destructor does it too.
  void flush();

 private:
  void room(size_t n) {
    if (buffer_.size() - used_ < n) flush();
  }

  // Room for a field of size characters, the first padding of them pad.
  char* place(size_t size, char pad, size_t padding) {
    room(size);
    char* field = buffer_.data() + used_;
    for (size_t i = 0; i < padding; ++i) field[i] = pad;
    used_ += size;
    return field;
  }

  ListingLine& longText(std::string_view literal);

  Platform& sys_;
  std::array<char, 512> buffer_;
  size_t used_ = 0;
};

// "@pppppp " in front of a record.
void appendPosition(ListingLine& line, uint32_t position);
// "FREE:kkkk  id:iiii len:llll" and its likes, with no line end; label is
// one of "FREE:", "BASE:", "KEY: " and "OTHR:". A free record's kind is
// decimal, the others' hexadecimal; OTHR has one blank less before "id:".
void appendRecordLine(ListingLine& line, std::string_view label, const RecordHeader& header);
// " DATE:mm/dd/yy  hh:mm:ss" of the record's stamps, with no line end.
void appendStamp(ListingLine& line, const RecordHeader& header);
// The key as the KEY line ends with it: ` "text"` and the line end.
void appendKeyText(ListingLine& line, const char* key);

// The per-file counters, 16 bits as the totals line prints them.
struct RecordCounts {
  uint16_t total = 0;
  uint16_t base = 0;
  uint16_t key = 0;
  uint16_t free = 0;
  uint16_t other = 0;
  uint16_t freeSpace = 0;
};

void appendTotals(ListingLine& line, const RecordCounts& counts);

}  // namespace fv
