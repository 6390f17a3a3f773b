#include "common/sized_heap.h"

#include <cstdlib>

namespace fv {

SizedHeap::~SizedHeap() {
  for (auto& [block, size] : live_) std::free(const_cast<void*>(block));
}

void* SizedHeap::allocate(size_t n) {
  if (n == 0) return nullptr;
  void* block = std::malloc(n);
  if (block == nullptr) return nullptr;
  live_.emplace(block, n);
  liveBytes_ += n;
  return block;
}

bool SizedHeap::release(void* block, size_t n) {
  auto it = live_.find(block);
  if (it == live_.end() || it->second != n) return false;
  live_.erase(it);
  liveBytes_ -= n;
  std::free(block);
  return true;
}

size_t SizedHeap::allocatedSize(const void* block) const {
  auto it = live_.find(block);
  return it == live_.end() ? 0 : it->second;
}

}  // namespace fv
