// The bookkeeping behind the platform heap: it hands out blocks of an exact
// size and takes back only a block it handed out, with that same size, so
// that a wrong release is refused instead of corrupting memory.
#pragma once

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

  size_t liveBlocks() const { return live_.size(); }
  size_t liveBytes() const { return liveBytes_; }

 private:
  std::map<const void*, size_t> live_;
  size_t liveBytes_ = 0;
};

}  // namespace fv
