// The bookkeeping behind the platform heap: it hands out blocks of an exact
// size and takes back only a block it handed out, with that same size, so
// that a wrong release is refused instead of corrupting memory.
#pragma once

#include <array>
#include <cstddef>
#include <map>

namespace fv {

class SizedHeap {
 public:
  SizedHeap() = default;
  SizedHeap(const SizedHeap&) = delete;
  SizedHeap& operator=(const SizedHeap&) = delete;
  ~SizedHeap();

  // Null for n == 0 or when the system has no memory.
  void* allocate(size_t n);
  // False, with nothing touched, unless block is live with exactly size n.
  bool release(void* block, size_t n);
  // The size block was handed out with, 0 unless it is live.
  size_t allocatedSize(const void* block) const;

  size_t liveBlocks() const;
  size_t liveBytes() const { return liveBytes_; }

 private:
  struct Live {
    size_t size = 0;      // as handed out
    size_t capacity = 0;  // as the system gave it
  };
  struct Slot {
    const void* block = nullptr;
    size_t size = 0;
    size_t capacity = 0;
  };

  void record(const void* block, size_t size, size_t capacity);
  // The capacity of the block forgotten, 0 when it is not live with size n.
  size_t forget(const void* block, size_t n);
  // Apart, so that the slots, where the cleaner's buffers live, cost no
  // more than a loop.
  [[gnu::noinline]] void recordInOverflow(const void* block, size_t size, size_t capacity);
  [[gnu::noinline]] size_t forgetInOverflow(const void* block, size_t n);
  size_t findSize(const void* block) const;
  void* takeSpare(size_t n, size_t& capacity);
  void keepSpare(void* block, size_t capacity);

  // The cleaner takes and gives back a body buffer for every key record, and
  // a million records must not cost a million trips to the system heap and
  // its bookkeeping: the few blocks live at a time sit in these slots, the
  // rest (the item tables of a large template) in the map, and the last
  // block given back is kept for the next request it can hold.
  static constexpr size_t SLOT_COUNT = 8;
  std::array<Slot, SLOT_COUNT> slots_{};
  std::map<const void*, Live> overflow_;
  size_t liveBytes_ = 0;
  void* spare_ = nullptr;
  size_t spareCapacity_ = 0;
};

}  // namespace fv
