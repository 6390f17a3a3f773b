// The three ways the contents of a data record are printed: wrapped text,
// field-coded values and hexadecimal bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/platform.h"

namespace fv {

constexpr int TEXT_WRAP_COLUMN = 80;
constexpr size_t HEX_BYTES_PER_LINE = 26;

// A field value header, 3 bytes in front of each value:
//   byte 0  bits 0-6  valueLength bits 0-6     (bit 7 ignored)
//   byte 1  bits 0-6  fieldNumber bits 0-6     (bit 7 ignored)
//   byte 2  bits 0-2  valueLength bits 7-9
//           bits 3-6  fieldNumber bits 7-10    (bit 7 ignored)
// A byte 0 of 0 ends the list.
constexpr size_t FIELD_VALUE_HEADER_SIZE = 3;

// The text up to its first NUL, broken into lines of at most 80 characters.
void dumpText(Platform& sys, const char* text);

// Each value as an FLD line. A header or value that runs past the end of
// the body ends the list.
void dumpFieldValues(Platform& sys, std::span<const uint8_t> body);

// Two hex digits and a blank per byte, 26 bytes to a line.
void dumpHex(Platform& sys, std::span<const uint8_t> body);

// Decodes the header at position: the position of its value, or none at the
// end of the list. Either place may be null.
std::optional<size_t> nextFieldValue(std::span<const uint8_t> body, size_t position,
                                     uint16_t* fieldNumber, uint16_t* valueLength);

}  // namespace fv
