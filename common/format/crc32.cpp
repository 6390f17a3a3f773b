#include "common/format/crc32.h"

#include <array>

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

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  uint32_t c = ~crc;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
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
