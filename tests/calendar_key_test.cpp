// Calendar keys decoded from their bytes.
#include "common/format/calendar_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace fv::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(DecodeCalendarKey, ReadsWhatEachTypeHolds) {
  // Bytes 1 and 5 are never read; 0xEE there must change nothing.
  auto slot = decodeCalendarKey(Bytes{1, 0xEE, 10, 3, 7, 0xEE, 9, 5, 'a', 0xEE});
  // Stops the test when decoding failed, since the lines below read through the optional.
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->type, Slot);
  // The year byte counts from 1980, so 10 gives 1990.
  EXPECT_EQ(slot->year, 1990);
  EXPECT_EQ(slot->month, 3);
  EXPECT_EQ(slot->day, 7);
  EXPECT_EQ(slot->hour, 9);
  EXPECT_EQ(slot->minute, 5);
  EXPECT_EQ(slot->suffix, 'a');
  // Fields that the type does not hold stay zero.
  EXPECT_EQ(slot->busyMap, 0);

  // In this type bytes 6 and 7 are one 16-bit map, not hour and minute: 05 80 gives 0x8005, and
  // hour stays 0.
  auto busy = decodeCalendarKey(Bytes{3, 0xEE, 255, 12, 31, 0xEE, 0x05, 0x80});
  ASSERT_TRUE(busy.has_value());
  EXPECT_EQ(busy->type, Busy);
  EXPECT_EQ(busy->year, 2235);  // 1980 + 255: the year byte is unsigned
  EXPECT_EQ(busy->month, 12);
  EXPECT_EQ(busy->day, 31);
  EXPECT_EQ(busy->busyMap, 0x8005);  // little-endian
  EXPECT_EQ(busy->hour, 0);

  auto todo = decodeCalendarKey(Bytes{2, 0xEE, 0, 1, 2});
  ASSERT_TRUE(todo.has_value());
  EXPECT_EQ(todo->type, Todo);
  EXPECT_EQ(todo->year, 1980);
  EXPECT_EQ(todo->month, 1);
  EXPECT_EQ(todo->day, 2);

  // An unknown type reads nothing behind its type byte.
  auto unknown = decodeCalendarKey(Bytes{9, 0xEE, 10, 3, 7});
  // An unknown type is no failure: the key decodes, keeps its type byte and leaves the date at
  // zero.
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->type, 9);
  EXPECT_EQ(unknown->year, 0);
  EXPECT_EQ(unknown->month, 0);
}

TEST(DecodeCalendarKey, AKeyShorterThanItsTypeReadsIsRefused) {
  struct {
    // The needed length is the last byte read plus one: a slot's suffix is byte 8, so it needs 9.
    uint8_t type;
    size_t needed;
  } cases[] = {{Slot, 9}, {Todo, 5}, {Busy, 8}, {0, 1}, {9, 1}};
  for (const auto& c : cases) {
    // The zero filling also shows that month 0 and day 0 are accepted; length alone decides here.
    Bytes key(c.needed, 0);
    key[0] = c.type;
    EXPECT_TRUE(decodeCalendarKey(key).has_value()) << int(c.type);
    // One byte less must be refused; for types 0 and 9 that leaves an empty key.
    key.pop_back();
    EXPECT_FALSE(decodeCalendarKey(key).has_value()) << int(c.type);
  }
}

}  // namespace
}  // namespace fv::test
