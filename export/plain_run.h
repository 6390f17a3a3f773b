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

// Printable ASCII other than a, b and c.
inline bool isPlainByte(uint8_t x, uint8_t a, uint8_t b, uint8_t c) {
  return isPlainByte(x, a, b) && x != c;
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

// Sixteen bytes compared lane by lane, in the vectors of GCC's and
// Clang's extension (SSE2 on x86, NEON on ARM).
using ByteLanes = uint8_t __attribute__((vector_size(16)));

// Copies the sixteen bytes and says whether any of them is not plain.
inline bool copyLanesHoldsSpecial(char* to, const uint8_t* from, uint8_t a, uint8_t b) {
  ByteLanes v;
  std::memcpy(&v, from, sizeof v);
  std::memcpy(to, &v, sizeof v);
  ByteLanes special = (v < 0x20) | (v >= 0x7F) | (v == a) | (v == b);
  uint64_t halves[2];
  std::memcpy(halves, &special, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

inline bool copyWordHoldsSpecial(char* to, const uint8_t* from, uint8_t a, uint8_t b) {
  uint64_t word = 0;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
  return holdsSpecialByte(word, a, b);
}

// Copies the text to `to`, which has room for all of it, when every byte is
// plain, and says whether it was: most values are, and for them the look
// and the copy are one pass. The last bytes go as the piece that ends with
// them, over bytes already copied. What a false leaves at `to` means
// nothing.
inline bool copyIfPlain(char* to, std::span<const uint8_t> text, uint8_t a, uint8_t b) {
  constexpr size_t LANES = sizeof(ByteLanes);
  constexpr size_t WORD = sizeof(uint64_t);
  const uint8_t* from = text.data();
  const size_t n = text.size();
  if (n >= LANES) {
    bool special = false;
    for (size_t i = 0; i + LANES <= n; i += LANES)
      special |= copyLanesHoldsSpecial(to + i, from + i, a, b);
    special |= copyLanesHoldsSpecial(to + n - LANES, from + n - LANES, a, b);
    return !special;
  }
  if (n >= WORD) {
    bool special = copyWordHoldsSpecial(to, from, a, b);
    special |= copyWordHoldsSpecial(to + n - WORD, from + n - WORD, a, b);
    return !special;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!isPlainByte(from[i], a, b)) return false;
    to[i] = static_cast<char>(from[i]);
  }
  return true;
}

// Where the first of the sixteen lanes that holds a true one lies; 16
// when none does.
inline size_t firstSetLane(ByteLanes lanes) {
  uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  if (halves[0] != 0) return static_cast<size_t>(__builtin_ctzll(halves[0])) / 8;
  if (halves[1] != 0) return 8 + static_cast<size_t>(__builtin_ctzll(halves[1])) / 8;
  return sizeof(ByteLanes);
}

// Copies the sixteen bytes and says where the first that is not plain
// lies among them, 16 when all are.
inline size_t copyLanesFirstSpecial(char* to, const uint8_t* from, uint8_t a, uint8_t b, uint8_t c) {
  ByteLanes v;
  std::memcpy(&v, from, sizeof v);
  std::memcpy(to, &v, sizeof v);
  return firstSetLane((v < 0x20) | (v >= 0x7F) | (v == a) | (v == b) | (v == c));
}

// The bytes of the eight that are not plain, each as its top bit. Only
// the lowest is sure: a borrow may mark a byte above a true one, never one
// below it.
inline uint64_t specialBytes(uint64_t x, uint8_t a, uint8_t b, uint8_t c) {
  constexpr uint64_t HIGHS = 0x80 * BYTE_ONES;
  auto zeros = [](uint64_t v) { return (v - BYTE_ONES) & ~v & HIGHS; };
  return (x & HIGHS) | ((x - 0x20 * BYTE_ONES) & ~x & HIGHS) | zeros(x ^ (0x7F * BYTE_ONES)) |
         zeros(x ^ (a * BYTE_ONES)) | zeros(x ^ (b * BYTE_ONES)) | zeros(x ^ (c * BYTE_ONES));
}

// Copies the eight bytes and says where the first that is not plain lies
// among them, 8 when all are.
inline size_t copyWordFirstSpecial(char* to, const uint8_t* from, uint8_t a, uint8_t b, uint8_t c) {
  uint64_t word = 0;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
  uint64_t special = specialBytes(word, a, b, c);
  return special == 0 ? sizeof word : static_cast<size_t>(__builtin_ctzll(special)) / 8;
}

// copyPlainRun() of a text shorter than sixteen bytes.
inline size_t copyShortPlainRun(char* to, std::span<const uint8_t> text, uint8_t a, uint8_t b,
                                uint8_t c) {
  constexpr size_t WORD = sizeof(uint64_t);
  const uint8_t* from = text.data();
  const size_t n = text.size();
  if (n >= WORD) {
    size_t k = copyWordFirstSpecial(to, from, a, b, c);
    if (k < WORD) return k;
    k = copyWordFirstSpecial(to + n - WORD, from + n - WORD, a, b, c);
    return k < WORD ? n - WORD + k : n;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!isPlainByte(from[i], a, b, c)) return i;
    to[i] = static_cast<char>(from[i]);
  }
  return n;
}

// Copies the run of plain bytes at the front of the text to `to`, which
// has room for all of the text, and says how long the run is: a writer
// that goes on from its end has the run in place already. Bytes behind
// the run may be copied too. The last bytes go as the sixteen that end
// with them, over bytes already found plain, so that the first special
// byte found there is the run's end.
inline size_t copyPlainRun(char* to, std::span<const uint8_t> text, uint8_t a, uint8_t b, uint8_t c) {
  constexpr size_t LANES = sizeof(ByteLanes);
  const uint8_t* from = text.data();
  const size_t n = text.size();
  if (n < LANES) return copyShortPlainRun(to, text, a, b, c);
  size_t i = 0;
  for (; i + LANES <= n; i += LANES) {
    size_t k = copyLanesFirstSpecial(to + i, from + i, a, b, c);
    if (k < LANES) return i + k;
  }
  if (i == n) return n;
  size_t k = copyLanesFirstSpecial(to + n - LANES, from + n - LANES, a, b, c);
  return k < LANES ? n - LANES + k : n;
}

}  // namespace fv
