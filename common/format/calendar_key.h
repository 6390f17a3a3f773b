// The key of a Key record in a calendar database:
//
//   byte 0  CalendarKeyType: 1 Slot, 2 Todo, 3 Busy
//   byte 1  not read
//   byte 2  year minus 1980, byte 3 month, byte 4 day
//   byte 5  not read
//   Busy:   bytes 6-7 the busy map, little-endian
//   Slot:   byte 6 hour, byte 7 minute, byte 8 a suffix character
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace fv {

enum CalendarKeyType : uint8_t { Slot = 1, Todo = 2, Busy = 3 };

constexpr int16_t CALENDAR_BASE_YEAR = 1980;

// What a key holds; the fields its type does not read stay 0.
struct CalendarKey {
  CalendarKeyType type{};  // any other value: nothing behind byte 0 is read
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint16_t busyMap = 0;  // Busy
  uint8_t hour = 0;      // Slot
  uint8_t minute = 0;
  char suffix = 0;
};

// None when the key is shorter than the bytes its type reads: 9 for a Slot,
// 5 for a Todo, 8 for a Busy key, and byte 0 for any other type.
std::optional<CalendarKey> decodeCalendarKey(std::span<const uint8_t> key);

}  // namespace fv
