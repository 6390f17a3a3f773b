#include "common/platform/sized_heap.h"

#include <cstdlib>

// Under AddressSanitizer the kept block is poisoned, so that a use after
// release is still caught although the memory is not given back.
#if defined(__SANITIZE_ADDRESS__)
#define FV_HEAP_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FV_HEAP_POISONS 1
#endif
#endif
#ifdef FV_HEAP_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace fv {
namespace {

void hide(void* block, size_t n) {
#ifdef FV_HEAP_POISONS
  ASAN_POISON_MEMORY_REGION(block, n);
#else
  (void)block;
  (void)n;
#endif
}

void reveal(void* block, size_t n) {
#ifdef FV_HEAP_POISONS
  ASAN_UNPOISON_MEMORY_REGION(block, n);
#else
  (void)block;
  (void)n;
#endif
}

}  // namespace

SizedHeap::~SizedHeap() {
  for (Slot& slot : slots_)
    if (slot.block != nullptr) std::free(const_cast<void*>(slot.block));
  for (auto& [block, live] : overflow_) std::free(const_cast<void*>(block));
  if (spare_ != nullptr) {
    reveal(spare_, spareCapacity_);
    std::free(spare_);
  }
}

void* SizedHeap::allocate(size_t n) {
  if (n == 0) return nullptr;
  size_t capacity = n;
  void* block = takeSpare(n, capacity);
  if (block == nullptr) block = std::malloc(n);
  if (block == nullptr) return nullptr;
  record(block, n, capacity);
  liveBytes_ += n;
  return block;
}

bool SizedHeap::release(void* block, size_t n) {
  size_t capacity = forget(block, n);
  if (capacity == 0) return false;
  liveBytes_ -= n;
  keepSpare(block, capacity);
  return true;
}

size_t SizedHeap::allocatedSize(const void* block) const { return findSize(block); }

size_t SizedHeap::liveBlocks() const {
  size_t n = overflow_.size();
  for (const Slot& slot : slots_) n += slot.block != nullptr ? 1 : 0;
  return n;
}

// The slots are written field by field: the cleaner comes here for every
// record, and building a whole slot on the stack to copy it in costs more
// than the rest of the work.
void SizedHeap::record(const void* block, size_t size, size_t capacity) {
  for (Slot& slot : slots_) {
    if (slot.block == nullptr) {
      slot.block = block;
      slot.size = size;
      slot.capacity = capacity;
      return;
    }
  }
  recordInOverflow(block, size, capacity);
}

void SizedHeap::recordInOverflow(const void* block, size_t size, size_t capacity) {
  overflow_.emplace(block, Live{size, capacity});
}

size_t SizedHeap::forget(const void* block, size_t n) {
  if (block == nullptr) return 0;
  for (Slot& slot : slots_) {
    if (slot.block == block) {
      if (slot.size != n) return 0;
      slot.block = nullptr;
      return slot.capacity;
    }
  }
  return forgetInOverflow(block, n);
}

size_t SizedHeap::forgetInOverflow(const void* block, size_t n) {
  auto it = overflow_.find(block);
  if (it == overflow_.end() || it->second.size != n) return 0;
  size_t capacity = it->second.capacity;
  overflow_.erase(it);
  return capacity;
}

size_t SizedHeap::findSize(const void* block) const {
  if (block == nullptr) return 0;
  for (const Slot& slot : slots_)
    if (slot.block == block) return slot.size;
  auto it = overflow_.find(block);
  return it == overflow_.end() ? 0 : it->second.size;
}

void* SizedHeap::takeSpare(size_t n, size_t& capacity) {
  if (spare_ == nullptr || spareCapacity_ < n) return nullptr;
  void* block = spare_;
  capacity = spareCapacity_;
  spare_ = nullptr;
  // Only what was asked for: a body that runs past it is caught.
  reveal(block, n);
  return block;
}

// The larger of two blocks is kept, so that the spare soon holds any body.
void SizedHeap::keepSpare(void* block, size_t capacity) {
  if (spare_ != nullptr && spareCapacity_ >= capacity) {
    std::free(block);
    return;
  }
  if (spare_ != nullptr) {
    reveal(spare_, spareCapacity_);
    std::free(spare_);
  }
  spare_ = block;
  spareCapacity_ = capacity;
  hide(spare_, spareCapacity_);
}

}  // namespace fv
