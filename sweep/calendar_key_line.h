// The keys of a calendar database as the KEY line prints them.
#pragma once

#include <cstdint>
#include <span>

#include "common/platform/platform.h"
#include "sweep/listing_line.h"

namespace fv {

constexpr int KEY_DIGITS_MAX = 16;

// Puts the key on the KEY line; an unknown type leaves the line open. A
// key shorter than its type reads says so, without reading past it.
void printCalendarKey(ListingLine& line, std::span<const uint8_t> key);

// The map's bits as '0'/'1', least significant first, up to its highest 1.
// The result lives in one buffer that each call overwrites.
const char* busyMapDigits(uint16_t map);

}  // namespace fv
