// Runs of plain bytes in a value, found eight bytes at a time: most values
// are printable ASCII, the same on every code page and in every output
// format, and go out as they are. Each format names the two printable
// characters it must treat apart (JSON the quote and the backslash, CSV
// the quote and the delimiter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace fv {

// Printable ASCII other than a and b.
inline bool isPlainByte(uint8_t c, uint8_t a, uint8_t b) {
  return c >= 0x20 && c < 0x7F && c != a && c != b;
}

// Whether any of the eight bytes is not plain: a control byte, DEL, a byte
// of the upper half, a or b. It may also say so of a word whose bytes are
// all plain only where a true case lies in it too, so that the caller's
// byte-wise look finds where it is.
inline bool holdsSpecialByte(uint64_t x, uint8_t a, uint8_t b) {
  constexpr uint64_t ONES = 0x0101010101010101;
  constexpr uint64_t HIGHS = 0x8080808080808080;
  auto hasZeroByte = [](uint64_t v) { return ((v - ONES) & ~v & HIGHS) != 0; };
  return (x & HIGHS) != 0 || ((x - 0x20 * ONES) & ~x & HIGHS) != 0 ||
         hasZeroByte(x ^ (0x7F * ONES)) || hasZeroByte(x ^ (a * ONES)) ||
         hasZeroByte(x ^ (b * ONES));
}

// Where the run of plain bytes from i on ends.
inline size_t plainRunEnd(std::span<const uint8_t> text, size_t i, uint8_t a, uint8_t b) {
  for (uint64_t word = 0; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (holdsSpecialByte(word, a, b)) break;
  }
  while (i < text.size() && isPlainByte(text[i], a, b)) ++i;
  return i;
}

}  // namespace fv
