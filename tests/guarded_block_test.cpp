#include "mend/guarded_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace fv::test {
namespace {

// "<message> at XXXX\n" with the low 16 bits of the block's address.
std::string releaseLine(const char* message, const uint8_t* body) {
  char address[8];
  std::snprintf(address, sizeof address, "%04X",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(body - GB_BODY) & 0xFFFF));
  return std::string("Memory return failure - ") + message + " at " + address + "\n";
}

class GuardedBlockTest : public ::testing::Test {
 protected:
  FakePlatform sys;
};

TEST_F(GuardedBlockTest, BlockCarriesMarkersSizeAndZeroBody) {
  uint8_t* body = allocGuarded(sys, 10);
  ASSERT_NE(body, nullptr);
  const std::vector<uint8_t> expected = {0xDC, 0xFE, 0x0F, 0x00, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0, 0, 0xFE};
  EXPECT_EQ(std::vector<uint8_t>(body - 4, body + 11), expected);
  EXPECT_EQ(guardedBlockSize(sys, body), 15);
  EXPECT_EQ(sys.liveBlocks(), 1u);
  EXPECT_EQ(releaseGuarded(sys, body), 0);
  EXPECT_EQ(sys.liveBlocks(), 0u);
  EXPECT_EQ(sys.out(), "");
}

TEST_F(GuardedBlockTest, BodyIsZeroedEvenWhenTheHeapHandsOutDirtyMemory) {
  uint8_t* first = allocGuarded(sys, 64);
  ASSERT_NE(first, nullptr);
  std::fill(first, first + 64, uint8_t{0x5A});
  ASSERT_EQ(releaseGuarded(sys, first), 0);
  uint8_t* body = allocGuarded(sys, 64);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(std::count(body, body + 64, uint8_t{0}), 64);
  EXPECT_EQ(releaseGuarded(sys, body), 0);
}

TEST_F(GuardedBlockTest, ZeroRequestGivesNull) {
  EXPECT_EQ(allocGuarded(sys, 0), nullptr);
  EXPECT_EQ(sys.out(), "");
  EXPECT_EQ(allocGuardedOrReport(sys, 0), nullptr);
  EXPECT_EQ(sys.out(), "Sorry, but we're out of memory.\n");
  EXPECT_EQ(sys.allocationCount(), 0);
}

TEST_F(GuardedBlockTest, ExhaustedHeapGivesNull) {
  sys.setHeapLimit(14);  // one byte short of a 10-byte request's block
  EXPECT_EQ(allocGuarded(sys, 10), nullptr);
  EXPECT_EQ(sys.out(), "");
  EXPECT_EQ(allocGuardedOrReport(sys, 10), nullptr);
  EXPECT_EQ(sys.out(), "Sorry, but we're out of memory.\n");
  uint8_t* body = allocGuardedOrReport(sys, 9);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(sys.out(), "Sorry, but we're out of memory.\n");
  EXPECT_EQ(releaseGuarded(sys, body), 0);
}

TEST_F(GuardedBlockTest, RefusedRequestIsReportedOnce) {
  sys.failAllocation(1);
  EXPECT_EQ(allocGuardedOrReport(sys, 100), nullptr);
  EXPECT_EQ(sys.out(), "Sorry, but we're out of memory.\n");
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

TEST_F(GuardedBlockTest, LargestRequestFitsTheSizeField) {
  uint8_t* body = allocGuarded(sys, GUARD_MAX_REQUEST);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(guardedBlockSize(sys, body), 0xFFFF);
  EXPECT_EQ(body[GUARD_MAX_REQUEST], GUARD_TRAIL_MARKER);
  EXPECT_EQ(releaseGuarded(sys, body), 0);
  EXPECT_EQ(sys.out(), "");
}

TEST_F(GuardedBlockTest, LargerRequestsAreRefusedWithoutAskingTheHeap) {
  EXPECT_EQ(allocGuarded(sys, GUARD_MAX_REQUEST + 1), nullptr);
  EXPECT_EQ(allocGuardedOrReport(sys, 0xFFFF), nullptr);
  EXPECT_EQ(sys.out(), "Sorry, but we're out of memory.\n");
  EXPECT_EQ(sys.allocationCount(), 0);
}

using Release = int16_t (*)(Platform&, uint8_t*);

// Bytes of a 10-byte block written over, by offset from the body: -4 and -3
// are the leading marker, -2 the size, 10 the trailing marker.
struct Damage {
  int offset;
  uint8_t value;
};

// Damage the markers detect, released either way. The marker checks never
// stop a release: only a refusal by the heap keeps the block.
TEST(GuardedBlockRelease, DamageIsReportedAndTheBlockStillGoesBack) {
  struct {
    const char* what;
    std::vector<Damage> damage;
    Release release;
    std::vector<const char*> lines;
    int16_t result;
    size_t liveAfter;
  } cases[] = {
      {"one byte written past the body", {{10, 0x41}}, releaseGuarded, {"bad trailing marker"},
       0, 0},
      {"leading marker, size intact", {{-4, 0x00}}, releaseGuarded, {"bad leading marker"}, 0, 0},
      // The trailing marker is looked for where the heap's block ends, so a
      // damaged lead marker does not hide it.
      {"both markers, trailing first", {{-3, 0x00}, {10, 0x00}}, releaseGuarded,
       {"bad trailing marker", "bad leading marker"}, 0, 0},
      {"restamped: trailing damage hidden", {{10, 0x00}}, restampAndRelease, {}, 0, 0},
      {"restamped: leading damage still said", {{-3, 0x00}, {10, 0x00}}, restampAndRelease,
       {"bad leading marker"}, 0, 0},
      {"restamped: the heap's refusal still said", {{-2, 0x10}, {10, 0x00}}, restampAndRelease,
       {"not allocated"}, -1, 1},
  };
  for (const auto& c : cases) {
    FakePlatform sys;
    uint8_t* body = allocGuarded(sys, 10);
    ASSERT_NE(body, nullptr) << c.what;
    for (const Damage& d : c.damage) body[d.offset] = d.value;
    std::string expected;
    for (const char* line : c.lines) expected += releaseLine(line, body);
    EXPECT_EQ(c.release(sys, body), c.result) << c.what;
    EXPECT_EQ(sys.out(), expected) << c.what;
    EXPECT_EQ(sys.liveBlocks(), c.liveAfter) << c.what;
  }
}

// A damaged size: the heap refuses the block, which stays live. The sizes
// point one byte past the block and into its body: under the address
// sanitizer a look past the block fails the test. Only the markers are
// cleared; the size and the body stay as they were.
TEST_F(GuardedBlockTest, DamagedSizeStaysInsideTheBlockAndIsRefused) {
  for (bool leadDamaged : {false, true}) {
    for (uint16_t damagedSize : {uint16_t(16), uint16_t(8), uint16_t(0)}) {
      FakePlatform heap;
      uint8_t* body = allocGuarded(heap, 10);
      ASSERT_NE(body, nullptr);
      body[3] = 0x77;
      if (leadDamaged) body[-4] = 0x12;
      body[-2] = static_cast<uint8_t>(damagedSize);
      std::vector<uint8_t> after(body - 4, body + 11);
      after[0] = after[1] = after[14] = 0;
      const std::string expected =
          (leadDamaged ? releaseLine("bad leading marker", body) : std::string()) +
          releaseLine("not allocated", body);
      const std::string what = std::to_string(leadDamaged) + "/" + std::to_string(damagedSize);
      EXPECT_EQ(releaseGuarded(heap, body), -1) << what;
      EXPECT_EQ(heap.out(), expected) << what;
      EXPECT_EQ(std::vector<uint8_t>(body - 4, body + 11), after) << what;
      EXPECT_EQ(heap.liveBlocks(), 1u) << what;
    }
  }
}

// Memory the heap never handed out is neither read nor written, even when
// it looks like a sound block.
TEST_F(GuardedBlockTest, AddressOutsideTheHeapIsLeftUntouched) {
  const std::array<uint8_t, 8> contents[] = {
      {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
      {0xDC, 0xFE, 0x08, 0x00, 1, 2, 3, 0xFE},
  };
  for (const auto& original : contents) {
    FakePlatform heap;
    std::array<uint8_t, 8> foreign = original;
    uint8_t* body = foreign.data() + GB_BODY;
    const std::string expected =
        releaseLine("bad leading marker", body) + releaseLine("not allocated", body);
    EXPECT_EQ(releaseGuarded(heap, body), -1);
    EXPECT_EQ(heap.out(), expected);
    EXPECT_EQ(foreign, original);
    EXPECT_EQ(restampAndRelease(heap, body), -1);
    EXPECT_EQ(foreign, original);
  }
}

// The heap no longer knows a block once it took it back: a second release
// must not look at the freed memory (the address sanitizer would see it).
TEST_F(GuardedBlockTest, SecondReleaseTouchesNothing) {
  uint8_t* body = allocGuarded(sys, 10);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(releaseGuarded(sys, body), 0);
  const std::string expected =
      releaseLine("bad leading marker", body) + releaseLine("not allocated", body);
  EXPECT_EQ(releaseGuarded(sys, body), -1);
  EXPECT_EQ(sys.out(), expected);
}

// A block the heap handed out without room for a head is not a guarded
// block: nothing of it is read.
TEST_F(GuardedBlockTest, HeapBlockTooSmallForAHeadIsLeftUntouched) {
  auto* block = static_cast<uint8_t*>(sys.allocate(GUARD_OVERHEAD - 1));
  ASSERT_NE(block, nullptr);
  uint8_t* body = block + GB_BODY;
  const std::string expected =
      releaseLine("bad leading marker", body) + releaseLine("not allocated", body);
  EXPECT_EQ(releaseGuarded(sys, body), -1);
  EXPECT_EQ(sys.out(), expected);
  EXPECT_EQ(sys.liveBlocks(), 1u);
  EXPECT_TRUE(sys.release(block, GUARD_OVERHEAD - 1));
}

TEST(GuardedBlockRelease, OfNullIsSaidAndRefused) {
  for (Release release : {releaseGuarded, restampAndRelease}) {
    FakePlatform sys;
    EXPECT_EQ(release(sys, nullptr), -1);
    EXPECT_EQ(sys.out(), "Memory return pointer is NULL\n");
  }
}

TEST_F(GuardedBlockTest, SizeOfNull) { EXPECT_EQ(guardedBlockSize(sys, nullptr), GUARD_OVERHEAD); }

TEST_F(GuardedBlockTest, ErrorLineFillsItsPlaceholder) {
  printErrorLine(sys, "plain message");
  printErrorLine(sys, "at %04x", uint16_t(0xAB));
  EXPECT_EQ(sys.out(), "plain message\nat 00AB\n");
}

}  // namespace
}  // namespace fv::test
