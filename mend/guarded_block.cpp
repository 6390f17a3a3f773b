#include "mend/guarded_block.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "common/bytes.h"

namespace fv {
namespace {

// The release lines show the block's address as the old 16-bit programs
// did: its low 16 bits.
uint16_t shortAddress(const uint8_t* block) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(block) & 0xFFFF);
}

// The lead marker and the size: these lie inside any block that was ever
// handed out, so they may always be read.
std::span<uint8_t, GB_BODY> headOf(uint8_t* body) {
  return std::span<uint8_t, GB_BODY>(body - GB_BODY, GB_BODY);
}

// The whole block, when its head says where it ends: an intact lead
// marker and a size that a block can have. Empty otherwise.
//
// Only the heap knows how large a block really is, and it cannot be asked
// without giving the block back. A damaged lead marker means the size
// beside it may be damaged too, so block + size - 1 may lie outside the
// block; such a block is neither tested for its trailing marker nor
// cleared, only offered to the heap with the size it holds. The heap
// refuses a wrong size without touching memory, which is then reported.
std::span<uint8_t> trustedBlock(std::span<uint8_t, GB_BODY> head) {
  uint16_t size = getU16(head, GB_SIZE);
  if (getU16(head, GB_LEAD) != GUARD_LEAD_MARKER || size <= GUARD_OVERHEAD) return {};
  return std::span<uint8_t>(head.data(), size);
}

int16_t giveBack(Platform& sys, uint8_t* block, uint16_t size) {
  if (sys.release(block, size)) return 0;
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
  std::span<uint8_t, GB_BODY> head = headOf(body);
  std::span<uint8_t> block = trustedBlock(head);
  if (!block.empty() && block.back() != GUARD_TRAIL_MARKER) {
    printErrorLine(sys, "Memory return failure - bad trailing marker at %04x",
                   shortAddress(head.data()));
  }
  if (getU16(head, GB_LEAD) != GUARD_LEAD_MARKER) {
    printErrorLine(sys, "Memory return failure - bad leading marker at %04x",
                   shortAddress(head.data()));
  }
  if (!block.empty()) {
    putU16(block, GB_LEAD, 0);
    block.back() = 0;
  }
  return giveBack(sys, head.data(), getU16(head, GB_SIZE));
}

int16_t restampAndRelease(Platform& sys, uint8_t* body) {
  if (body != nullptr) {
    std::span<uint8_t> block = trustedBlock(headOf(body));
    if (!block.empty()) block.back() = GUARD_TRAIL_MARKER;
  }
  return releaseGuarded(sys, body);
}

uint16_t guardedBlockSize(Platform&, const uint8_t* body) {
  if (body == nullptr) return GUARD_OVERHEAD;
  return getU16(std::span<const uint8_t, GB_BODY>(body - GB_BODY, GB_BODY), GB_SIZE);
}

}  // namespace fv
