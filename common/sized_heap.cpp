/*
 * Hands out malloc blocks and records each with the size asked for and its real capacity, so that
 * a release with an unknown pointer or another size is refused. Records go into the fixed slots
 * first and into the overflow map once those are full. One released block is kept as a spare,
 * which a later allocate that fits in it takes instead of calling malloc.
 */
#include "common/sized_heap.h"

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

// Does nothing unless FV_HEAP_POISONS is set. Whatever is hidden here must be revealed over the
// same length before it is reused or freed.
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

// Blocks still live are freed too, so pointers handed out end with the heap.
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
  // Size and capacity differ for a reused block: a 500-byte spare given for a request of 100 is
  // recorded as 100 and 500. The release must then name 100, while keepSpare gets 500 back.
  record(block, Live{n, capacity});
  liveBytes_ += n;
  return block;
}

bool SizedHeap::release(void* block, size_t n) {
  Live live;
  if (!forget(block, n, live)) return false;
  liveBytes_ -= n;
  keepSpare(block, live.capacity);
  return true;
}

size_t SizedHeap::allocatedSize(const void* block) const {
  const Live* live = find(block);
  return live == nullptr ? 0 : live->size;
}

size_t SizedHeap::liveBlocks() const {
  size_t n = overflow_.size();
  for (const Slot& slot : slots_) n += slot.block != nullptr ? 1 : 0;
  return n;
}

void SizedHeap::record(const void* block, Live live) {
  for (Slot& slot : slots_) {
    if (slot.block == nullptr) {
      slot = Slot{block, live};
      return;
    }
  }
  overflow_.emplace(block, live);
}

bool SizedHeap::forget(const void* block, size_t n, Live& live) {
  // An empty slot holds a null block, so a null pointer would match it in the loop below.
  if (block == nullptr) return false;
  for (Slot& slot : slots_) {
    if (slot.block == block) {
      // A block is recorded in one place only, so a wrong size ends the search here and leaves the
      // record as it was.
      if (slot.live.size != n) return false;
      live = slot.live;
      slot = Slot{};
      return true;
    }
  }
  auto it = overflow_.find(block);
  if (it == overflow_.end() || it->second.size != n) return false;
  live = it->second;
  overflow_.erase(it);
  return true;
}

const SizedHeap::Live* SizedHeap::find(const void* block) const {
  if (block == nullptr) return nullptr;
  for (const Slot& slot : slots_)
    if (slot.block == block) return &slot.live;
  auto it = overflow_.find(block);
  return it == overflow_.end() ? nullptr : &it->second;
}

void* SizedHeap::takeSpare(size_t n, size_t& capacity) {
  if (spare_ == nullptr || spareCapacity_ < n) return nullptr;
  void* block = spare_;
  capacity = spareCapacity_;
  // Clearing the pointer is enough: spareCapacity_ counts only while spare_ is set.
  spare_ = nullptr;
  reveal(block, capacity);
  return block;
}

// The larger of two blocks is kept, so that the spare soon holds any body.
void SizedHeap::keepSpare(void* block, size_t capacity) {
  // On equal capacity the old spare stays and the newcomer is freed.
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
