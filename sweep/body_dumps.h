// The three ways the contents of a data record are printed: wrapped text,
// field-coded values and hexadecimal bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/platform/platform.h"
#include "sweep/listing_line.h"

namespace fv {

constexpr int TEXT_WRAP_COLUMN = 80;
constexpr size_t HEX_BYTES_PER_LINE = 26;

// The text up to its first NUL, broken into lines of at most 80 characters.
void dumpText(Platform& sys, const char* text);

// Each value as an FLD line, as far as nextFieldValue finds the list.
void dumpFieldValues(Platform& sys, std::span<const uint8_t> body);

// "  FLD:nnn LEN:nnn VAL:value" and the line end.
void appendFieldLine(ListingLine& line, uint16_t fieldNumber, size_t length, const char* value);

// Two hex digits and a blank per byte, 26 bytes to a line.
void dumpHex(Platform& sys, std::span<const uint8_t> body);

}  // namespace fv
