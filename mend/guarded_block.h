// Heap blocks with a marker on either side of the caller's bytes, so that a
// write past either end is found, and reported, when the block comes back.
//
//   +0      u16  GUARD_LEAD_MARKER (bytes DC FE)
//   +2      u16  blockSize: n + GUARD_OVERHEAD, the size of the whole block
//   +4      n    the body, all 0 when handed out; the caller holds its address
//   +4+n    u8   GUARD_TRAIL_MARKER
//
// The markers only detect damage; nothing is repaired. The module keeps no
// state: everything it needs to give a block back is in the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/platform/platform.h"
#include "common/text/format.h"

namespace fv {

constexpr uint16_t GUARD_LEAD_MARKER = 0xFEDC;
constexpr uint8_t GUARD_TRAIL_MARKER = 0xFE;
constexpr uint16_t GUARD_OVERHEAD = 5;

constexpr size_t GB_LEAD = 0;
constexpr size_t GB_SIZE = 2;
constexpr size_t GB_BODY = 4;

// The largest request whose block size still fits blockSize.
constexpr uint16_t GUARD_MAX_REQUEST = 0xFFFF - GUARD_OVERHEAD;

// The zero-filled body of a new block of n + GUARD_OVERHEAD bytes, or null
// (printing nothing) when n is 0, above GUARD_MAX_REQUEST, or the heap has
// no block that large.
uint8_t* allocGuarded(Platform& sys, uint16_t n);

// As allocGuarded; a null result has first been reported as out of memory.
uint8_t* allocGuardedOrReport(Platform& sys, uint16_t n);

// Checks the markers, reporting damage, clears them and gives the block
// back: 0 when the heap took it, -1 otherwise.
int16_t releaseGuarded(Platform& sys, uint8_t* body);

// As releaseGuarded, but puts the trailing marker back first, so that only
// a damaged leading marker and a refusal by the heap are reported.
int16_t restampAndRelease(Platform& sys, uint8_t* body);

// The block's blockSize, or GUARD_OVERHEAD for null.
uint16_t guardedBlockSize(Platform& sys, const uint8_t* body);

// The message, with the value in its placeholder when it has one, and a
// line end.
template <class... Args>
  requires(sizeof...(Args) <= 1)
void printErrorLine(Platform& sys, FormatString<std::type_identity_t<Args>...> message,
                    const Args&... value) {
  print(sys, message, value...);
  print(sys, "\n");
}

}  // namespace fv
