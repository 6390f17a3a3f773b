#include "common/format/crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FV_CRC32_FOLDING 1
#endif

namespace fv {
namespace {

constexpr uint32_t POLYNOMIAL = 0xEDB88320;  // reflected 0x04C11DB7

// table[k][b]: the remainder of byte b followed by k zero bytes.
using Tables = std::array<std::array<uint32_t, 256>, 16>;

constexpr Tables makeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ POLYNOMIAL : c >> 1;
    t[0][b] = c;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr Tables TABLES = makeTables();

uint32_t word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

#ifdef FV_CRC32_FOLDING

// Processors with a carry-less multiply fold 64 bytes at a step into four
// 128-bit remainders, then those into one, and reduce it to 32 bits (the
// folding and Barrett reduction of the bit-reflected CRC): about ten times
// the speed of the tables, which a checkpoint's saved bytes feel. Takes
// and gives the register as the tables keep it, inverted; n is a multiple
// of 16, at least 64.
constexpr uint64_t FOLD_BY_FOUR[2] = {0x0154442bd4, 0x01c6e41596};
constexpr uint64_t FOLD_BY_ONE[2] = {0x01751997d0, 0x00ccaa009e};
constexpr uint64_t FOLD_TO_64[2] = {0x0163cd6124, 0};
constexpr uint64_t BARRETT[2] = {0x01db710641, 0x01f7011641};

__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i load(const uint64_t (&k)[2]) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(k)); }

[[gnu::target("pclmul,sse4.1")]] __m128i fold(__m128i x, __m128i k, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

[[gnu::target("pclmul,sse4.1")]] uint32_t foldedCrc(const uint8_t* p, size_t n, uint32_t c) {
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  __m128i k = load(FOLD_BY_FOUR);
  for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k, load(p));
    x2 = fold(x2, k, load(p + 16));
    x3 = fold(x3, k, load(p + 32));
    x4 = fold(x4, k, load(p + 48));
  }
  k = load(FOLD_BY_ONE);
  x1 = fold(fold(fold(x1, k, x2), k, x3), k, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k, load(p));
  __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), load(FOLD_TO_64), 0x00),
                     _mm_srli_si128(x1, 4));
  __m128i barrett = load(BARRETT);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));
}

bool canFold() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  uint32_t c = ~crc;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
#ifdef FV_CRC32_FOLDING
  static const bool folding = canFold();
  if (folding && n >= 64) {
    size_t whole = n & ~size_t{15};
    c = foldedCrc(p, whole, c);
    p += whole;
    n -= whole;
  }
#endif
  for (; n >= 16; n -= 16, p += 16) {
    uint32_t a = word(p) ^ c;
    uint32_t b = word(p + 4);
    uint32_t d = word(p + 8);
    uint32_t e = word(p + 12);
    c = TABLES[15][a & 0xFF] ^ TABLES[14][(a >> 8) & 0xFF] ^ TABLES[13][(a >> 16) & 0xFF] ^
        TABLES[12][a >> 24] ^ TABLES[11][b & 0xFF] ^ TABLES[10][(b >> 8) & 0xFF] ^
        TABLES[9][(b >> 16) & 0xFF] ^ TABLES[8][b >> 24] ^ TABLES[7][d & 0xFF] ^
        TABLES[6][(d >> 8) & 0xFF] ^ TABLES[5][(d >> 16) & 0xFF] ^ TABLES[4][d >> 24] ^
        TABLES[3][e & 0xFF] ^ TABLES[2][(e >> 8) & 0xFF] ^ TABLES[1][(e >> 16) & 0xFF] ^
        TABLES[0][e >> 24];
  }
  for (; n > 0; --n, ++p) c = (c >> 8) ^ TABLES[0][(c ^ *p) & 0xFF];
  return ~c;
}

}  // namespace fv
