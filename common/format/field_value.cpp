/*
 * Decodes one value per call and keeps no state, so a caller walks the body by passing each
 * result's next back as position.
 */
#include "common/format/field_value.h"

namespace fv {

std::optional<FieldValue> nextFieldValue(std::span<const uint8_t> body, size_t position) {
  if (position >= body.size() || body[position] == 0) return std::nullopt;
  if (body.size() - position < FIELD_VALUE_HEADER_SIZE) return std::nullopt;
  uint16_t b0 = body[position];
  uint16_t b1 = body[position + 1];
  uint16_t b2 = body[position + 2];
  // Bytes 0x80, 0x02, 0x09 give length 0 + 128 and field 2 + 128; bit 7 only keeps byte 0 from
  // being the end mark.
  size_t valueLength = (b0 & 0x7F) + 128 * (b2 & 0x07);
  size_t start = position + FIELD_VALUE_HEADER_SIZE;
  if (body.size() - start < valueLength) return std::nullopt;
  FieldValue field;
  field.fieldNumber = static_cast<uint16_t>((b1 & 0x7F) + 128 * ((b2 & 0x78) >> 3));
  field.value = body.subspan(start, valueLength);
  field.next = start + valueLength;
  return field;
}

}  // namespace fv
