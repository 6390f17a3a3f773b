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
constexpr uint64_t BYTE_ONES = 0x0101010101010101;

// Whether any of the eight bytes is 0.
inline bool hasZeroByte(uint64_t v) { return ((v - BYTE_ONES) & ~v & (0x80 * BYTE_ONES)) != 0; }

inline bool holdsSpecialByte(uint64_t x, uint8_t a, uint8_t b) {
  constexpr uint64_t ONES = BYTE_ONES;
  constexpr uint64_t HIGHS = 0x80 * ONES;
  return (x & HIGHS) != 0 || ((x - 0x20 * ONES) & ~x & HIGHS) != 0 ||
         hasZeroByte(x ^ (0x7F * ONES)) || hasZeroByte(x ^ (a * ONES)) ||
         hasZeroByte(x ^ (b * ONES));
}

inline bool wordHoldsSpecialByte(const uint8_t* at, uint8_t a, uint8_t b) {
  uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return holdsSpecialByte(word, a, b);
}

// Where the run of plain bytes from i on ends. The last bytes of a text of
// a word or more are looked at as the word that ends with them, which
// overlaps the bytes already looked at.
inline size_t plainRunEnd(std::span<const uint8_t> text, size_t i, uint8_t a, uint8_t b) {
  constexpr size_t WORD = sizeof(uint64_t);
  const size_t n = text.size();
  while (i + WORD <= n && !wordHoldsSpecialByte(text.data() + i, a, b)) i += WORD;
  if (i + WORD > n && n >= WORD && !wordHoldsSpecialByte(text.data() + n - WORD, a, b)) return n;
  while (i < n && isPlainByte(text[i], a, b)) ++i;
  return i;
}

}  // namespace fv
