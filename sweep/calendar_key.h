// The keys of a calendar database (DbType Calendar):
//   byte 0  CalendarKeyType: 1 Slot, 2 Todo, 3 Busy
//   byte 2  year minus 1980, byte 3 month, byte 4 day
//   Busy:   bytes 6-7 the busy map, little-endian
//   Slot:   byte 6 hour, byte 7 minute, byte 8 a suffix character
#pragma once

#include <cstdint>
#include <span>

#include "common/platform.h"

namespace fv {

enum CalendarKeyType : uint8_t { Slot = 1, Todo = 2, Busy = 3 };

constexpr int KEY_DIGITS_MAX = 16;

// Prints the key on the KEY line; an unknown type leaves the line open. A
// key shorter than its type reads says so, without reading past it.
void printCalendarKey(Platform& sys, std::span<const uint8_t> key);

// The map's bits as '0'/'1', least significant first, up to its highest 1.
// The result lives in one buffer that each call overwrites.
const char* busyMapDigits(uint16_t map);

}  // namespace fv
