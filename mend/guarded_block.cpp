#include "mend/guarded_block.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "common/format/bytes.h"

namespace fv {
namespace {

// The release lines show the block's address as the old 16-bit programs
// did: its low 16 bits.
uint16_t shortAddress(const uint8_t* block) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(block) & 0xFFFF);
}

// The block in front of a body, found without looking at it.
uint8_t* blockOf(uint8_t* body) { return body - GB_BODY; }

// The whole block as the heap handed it out, or empty when the heap has no
// live block there that could hold a head and a trailing marker.
//
// The heap is asked rather than the block's own size: behind a damaged lead
// marker the size may be damaged too, and block + size - 1 would then lie
// outside the block. The heap's size is where the trailing marker sits
// whenever the stored size is intact, so marker tests and clearing stay
// inside the memory the heap knows, whatever the block holds.
std::span<uint8_t> heapBlock(Platform& sys, uint8_t* block) {
  size_t size = sys.allocatedSize(block);
  if (size < GUARD_OVERHEAD) return {};
  return std::span<uint8_t>(block, size);
}

int16_t refused(Platform& sys, uint8_t* block) {
  printErrorLine(sys, "Memory return failure - not allocated at %04x", shortAddress(block));
  return -1;
}

}  // namespace

uint8_t* allocGuarded(Platform& sys, uint16_t n) {
  if (n == 0 || n > GUARD_MAX_REQUEST) return nullptr;
  const uint16_t size = static_cast<uint16_t>(n + GUARD_OVERHEAD);
  auto* block = static_cast<uint8_t*>(sys.allocate(size));
  if (block == nullptr) return nullptr;
  std::span<uint8_t> bytes(block, size);
  putU16(bytes, GB_LEAD, GUARD_LEAD_MARKER);
  putU16(bytes, GB_SIZE, size);
  std::fill(bytes.begin() + GB_BODY, bytes.end(), uint8_t{0});
  bytes[GB_BODY + n] = GUARD_TRAIL_MARKER;
  return block + GB_BODY;
}

uint8_t* allocGuardedOrReport(Platform& sys, uint16_t n) {
  uint8_t* body = allocGuarded(sys, n);
  if (body == nullptr) printErrorLine(sys, "Sorry, but we're out of memory.");
  return body;
}

int16_t releaseGuarded(Platform& sys, uint8_t* body) {
  if (body == nullptr) {
    printErrorLine(sys, "Memory return pointer is NULL");
    return -1;
  }
  uint8_t* start = blockOf(body);
  std::span<uint8_t> block = heapBlock(sys, start);
  if (block.empty()) {
    // Not memory of the heap: nothing there is read or written.
    printErrorLine(sys, "Memory return failure - bad leading marker at %04x", shortAddress(start));
    return refused(sys, start);
  }
  const uint16_t storedSize = getU16(block, GB_SIZE);
  if (block.back() != GUARD_TRAIL_MARKER) {
    printErrorLine(sys, "Memory return failure - bad trailing marker at %04x", shortAddress(start));
  }
  if (getU16(block, GB_LEAD) != GUARD_LEAD_MARKER) {
    printErrorLine(sys, "Memory return failure - bad leading marker at %04x", shortAddress(start));
  }
  putU16(block, GB_LEAD, 0);
  block.back() = 0;
  // The stored size, so that the heap refuses a block whose size was
  // overwritten; it checks the size against its records, not the memory.
  if (sys.release(start, storedSize)) return 0;
  return refused(sys, start);
}

int16_t restampAndRelease(Platform& sys, uint8_t* body) {
  if (body != nullptr) {
    std::span<uint8_t> block = heapBlock(sys, blockOf(body));
    if (!block.empty()) block.back() = GUARD_TRAIL_MARKER;
  }
  return releaseGuarded(sys, body);
}

uint16_t guardedBlockSize(Platform&, const uint8_t* body) {
  if (body == nullptr) return GUARD_OVERHEAD;
  return getU16(std::span<const uint8_t, GB_BODY>(body - GB_BODY, GB_BODY), GB_SIZE);
}

}  // namespace fv
