// The heap under both tools: exact sizes, and refusal of anything it did not
// hand out.
#include <gtest/gtest.h>

#include <vector>

#include "common/platform/sized_heap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FV_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FV_TEST_UNDER_ASAN 1
#endif
#ifdef FV_TEST_UNDER_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace fv {
namespace {

TEST(SizedHeap, TakesBackOnlyWhatItHandedOutWithItsSize) {
  SizedHeap heap;
  void* a = heap.allocate(100);
  ASSERT_NE(a, nullptr);
  int foreign = 0;
  EXPECT_EQ(heap.allocate(0), nullptr);
  EXPECT_FALSE(heap.release(a, 99));
  EXPECT_FALSE(heap.release(&foreign, sizeof foreign));
  EXPECT_FALSE(heap.release(nullptr, 0));
  EXPECT_EQ(heap.allocatedSize(a), 100u);
  EXPECT_EQ(heap.allocatedSize(&foreign), 0u);
  EXPECT_EQ(heap.allocatedSize(nullptr), 0u);
  EXPECT_TRUE(heap.release(a, 100));
  EXPECT_FALSE(heap.release(a, 100));  // not twice
  EXPECT_EQ(heap.allocatedSize(a), 0u);
  EXPECT_EQ(heap.liveBlocks(), 0u);
  EXPECT_EQ(heap.liveBytes(), 0u);
}

// A block given back is used again for a smaller request, which is then
// known by its own size.
TEST(SizedHeap, ReusedBlockHasTheSizeOfTheNewRequest) {
  SizedHeap heap;
  void* big = heap.allocate(4096);
  ASSERT_TRUE(heap.release(big, 4096));
  void* small = heap.allocate(10);
  EXPECT_EQ(heap.allocatedSize(small), 10u);
  EXPECT_FALSE(heap.release(small, 4096));
  EXPECT_TRUE(heap.release(small, 10));
}

// A small body served from a larger kept block: the bytes past what was
// asked for stay out of bounds, so that an overrun is still caught.
TEST(SizedHeap, BlockFromTheSpareEndsWhereTheRequestEnds) {
#ifdef FV_TEST_UNDER_ASAN
  SizedHeap heap;
  auto* big = static_cast<char*>(heap.allocate(100));
  ASSERT_TRUE(heap.release(big, 100));
  auto* small = static_cast<char*>(heap.allocate(10));
  ASSERT_EQ(small, big);
  EXPECT_FALSE(__asan_address_is_poisoned(small + 9));
  EXPECT_TRUE(__asan_address_is_poisoned(small + 10));
  EXPECT_TRUE(heap.release(small, 10));
#else
  GTEST_SKIP() << "only AddressSanitizer keeps the bounds";
#endif
}

TEST(SizedHeap, ManyLiveBlocksAtOnce) {
  SizedHeap heap;
  std::vector<void*> blocks;
  for (size_t n = 1; n <= 100; ++n) blocks.push_back(heap.allocate(n));
  EXPECT_EQ(heap.liveBlocks(), 100u);
  EXPECT_EQ(heap.liveBytes(), 5050u);
  for (size_t n = 1; n <= 100; ++n) EXPECT_EQ(heap.allocatedSize(blocks[n - 1]), n);
  for (size_t n = 100; n >= 1; --n) EXPECT_TRUE(heap.release(blocks[n - 1], n));
  EXPECT_EQ(heap.liveBlocks(), 0u);
}

}  // namespace
}  // namespace fv
