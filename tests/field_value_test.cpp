// The field-value headers of a field-coded body, decoded one after the
// other. The headers are written out byte by byte, so that an encoder
// sharing the decoder's mistake cannot hide it.
#include "common/format/field_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fv::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Every value up to the end of the list, and where the list ended.
std::vector<std::string> decodeAll(const Bytes& body, size_t& end) {
  std::vector<std::string> values;
  end = 0;
  while (auto field = nextFieldValue(body, end)) {
    // The value is a view into the body itself, starting right behind its header, not a copy.
    EXPECT_EQ(field->value.data(), body.data() + end + FIELD_VALUE_HEADER_SIZE);
    values.emplace_back(field->value.begin(), field->value.end());
    // Moved only after a header decoded, so at the end it still points at the place that stopped
    // the walk.
    end = field->next;
  }
  return values;
}

// Bytes 0 and 1 carry the low seven bits of length and field number; byte 2 carries the high bits
// of both. In 0x83 0x85 0x78 the length is 3, and 0x78 >> 3 is 15, so the field number is 15 * 128
// + 5 = 1925. In 0x2C 0x01 0x02 the length is 2 * 128 + 44 = 300.
TEST(NextFieldValue, SplitsLengthAndFieldNumberOverTheThreeBytes) {
  struct {
    const char* what;
    Bytes header;
    uint16_t fieldNumber;
    size_t valueLength;
  } cases[] = {
      {"low bits only", {0x03, 0x05, 0x00}, 5, 3},
      {"field number bits 7-10 from byte 2", {0x83, 0x85, 0x78}, 1925, 3},
      {"one of them", {0x83, 0x85, 0x08}, 133, 3},
      {"length bits 7-9 from byte 2", {0x2C, 0x01, 0x02}, 1, 300},
      {"largest length and field number", {0x7F, 0x7F, 0x7F}, 2047, 1023},
      {"bit 7 of every byte ignored", {0x81, 0x80, 0x80}, 0, 1},
      {"a length of 0 behind a byte 0 of 0x80", {0x80, 0x02, 0x00}, 2, 0},
  };
  for (const auto& c : cases) {
    Bytes body = c.header;
    // The value must be there in full, or the decoder would refuse the header for running past the
    // body.
    body.resize(body.size() + c.valueLength, 'v');
    auto field = nextFieldValue(body, 0);
    ASSERT_TRUE(field.has_value()) << c.what;
    EXPECT_EQ(field->fieldNumber, c.fieldNumber) << c.what;
    EXPECT_EQ(field->value.size(), c.valueLength) << c.what;
    EXPECT_EQ(field->next, body.size()) << c.what;
  }
}

// The end is the offset of the header that could not be taken: two values of 2 and 1 bytes end at
// 3 + 2 + 3 + 1 = 9, while a bad second header leaves it at 4, behind the first value.
TEST(NextFieldValue, WalksTheListToItsEnd) {
  struct {
    const char* what;
    Bytes body;
    std::vector<std::string> values;
    size_t end;
  } cases[] = {
      {"empty body", {}, {}, 0},
      {"zero byte first", {0, 1, 0, 'x'}, {}, 0},
      {"two values filling the body", {2, 1, 0, 'a', 'b', 1, 2, 0, 'c'}, {"ab", "c"}, 9},
      {"a zero byte ends the list", {1, 1, 0, 'a', 0, 1, 2, 0, 'b'}, {"a"}, 4},
      {"a NUL inside a value is part of it", {3, 1, 0, 'a', 0, 'b'}, {std::string("a\0b", 3)}, 6},
      {"a header running past the body", {1, 1, 0, 'a', 9, 1}, {"a"}, 4},
      {"a value running past the body", {1, 1, 0, 'a', 3, 2, 0, 'x', 'y'}, {"a"}, 4},
  };
  for (const auto& c : cases) {
    size_t end = 0;
    EXPECT_EQ(decodeAll(c.body, end), c.values) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
}

TEST(NextFieldValue, APositionAtOrPastTheEndEndsTheList) {
  const Bytes body = {1, 1, 0, 'a'};
  EXPECT_FALSE(nextFieldValue(body, 4).has_value());
  // Far past the end, where size minus position would wrap to a huge unsigned number.
  EXPECT_FALSE(nextFieldValue(body, 40).has_value());
}

}  // namespace
}  // namespace fv::test
