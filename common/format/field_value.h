// The field-coded body of a data record: a list of values, each a 3-byte
// header and the value's bytes, the next header right behind the value.
//
//   byte 0  bits 0-6  valueLength bits 0-6     (bit 7 ignored)
//   byte 1  bits 0-6  fieldNumber bits 0-6     (bit 7 ignored)
//   byte 2  bits 0-2  valueLength bits 7-9
//           bits 3-6  fieldNumber bits 7-10    (bit 7 ignored)
//
// A header whose byte 0 is 0 ends the list, so valueLength runs 0 to 1023
// and fieldNumber 0 to 2047.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace fv {

constexpr size_t FIELD_VALUE_HEADER_SIZE = 3;

struct FieldValue {
  uint16_t fieldNumber = 0;
  std::span<const uint8_t> value;  // valueLength bytes inside the body
  size_t next = 0;                 // where the next header begins
};

// Decodes the value whose header is at position, or none at the end of the
// list: a byte 0 of 0, the end of the body, or a header or value that runs
// past the end of the body.
std::optional<FieldValue> nextFieldValue(std::span<const uint8_t> body, size_t position);

}  // namespace fv
