// Little-endian helpers over byte spans. Every on-disk layout is read and
// written through these, so the format's offsets stand in the code as they
// stand in the layout tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fv {

inline uint16_t getU16(std::span<const uint8_t> bytes, size_t offset) {
  uint16_t lo = bytes[offset];
  uint16_t hi = bytes[offset + 1];
  return static_cast<uint16_t>(lo | (hi << 8));
}

inline int16_t getI16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(getU16(bytes, offset));
}

inline uint32_t getU32(std::span<const uint8_t> bytes, size_t offset) {
  uint32_t lo = getU16(bytes, offset);
  uint32_t hi = getU16(bytes, offset + 2);
  return lo | (hi << 16);
}

inline void putU16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void putI16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  putU16(bytes, offset, static_cast<uint16_t>(value));
}

inline void putU32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
  putU16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
  putU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

inline void putU64(std::span<uint8_t> bytes, size_t offset, uint64_t value) {
  putU32(bytes, offset, static_cast<uint32_t>(value & 0xFFFFFFFF));
  putU32(bytes, offset + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace fv
