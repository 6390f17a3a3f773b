// The journal's checksum against the standard check value and against the
// checksum computed a bit at a time: a journal written by an earlier build
// must still read as whole.
#include "common/format/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fv {
namespace {

uint32_t bitwiseCrc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xFFFFFFFF;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
  }
  return ~c;
}

TEST(Crc32, GivesTheCheckValue) {
  std::string_view check = "123456789";
  EXPECT_EQ(crc32({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
  EXPECT_EQ(crc32({}), 0u);
}

// Every length around the steps of sixteen and of sixty-four bytes, and
// every split of the bytes into two pieces, the second continuing from the
// first.
TEST(Crc32, AgreesWithTheBitwiseChecksumInOneOrTwoPieces) {
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  std::span<const uint8_t> all(bytes);
  for (size_t n = 0; n <= all.size(); ++n)
    EXPECT_EQ(crc32(all.first(n)), bitwiseCrc32(all.first(n))) << n;
  for (size_t split = 0; split <= all.size(); ++split)
    EXPECT_EQ(crc32(all.subspan(split), crc32(all.first(split))), bitwiseCrc32(all)) << split;
}

// As many bytes as a checkpoint saves.
TEST(Crc32, AgreesWithTheBitwiseChecksumOverSavedBytes) {
  std::vector<uint8_t> bytes(256 * 1024 + 7);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * i) >> 3);
  EXPECT_EQ(crc32(bytes), bitwiseCrc32(bytes));
}

}  // namespace
}  // namespace fv
