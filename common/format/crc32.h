// CRC-32 (the polynomial of zip and PNG), computed sixteen bytes at a
// step: the journal checksums every checkpoint, its 256 KiB of saved bytes
// included.
#pragma once

#include <cstdint>
#include <span>

namespace fv {

// The checksum of bytes, continued from crc (0 for a first piece).
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace fv
