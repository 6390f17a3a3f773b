// An in-memory platform for tests: files that live in a map, any single file
// operation made to fail by its number, a heap that runs out at a chosen
// request or byte count, a settable clock and captured standard output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/sized_heap.h"

namespace fv::test {

using Bytes = std::vector<uint8_t>;

enum class FileOp { Read, Write, Seek, Cut };

struct FakeEntry {
  std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>();
  bool readOnly = false;
};

class FakePlatform final : public Platform {
 public:
  // Files by path ("DATA.FVD", "sub/DATA.FVD").
  void addFile(const std::string& path, Bytes bytes, bool readOnly = false);
  const Bytes& file(const std::string& path) const;
  bool hasFile(const std::string& path) const { return files_.count(path) != 0; }

  // File operations (reads, writes, seeks, cuts of every open file) are
  // numbered from 1 in the order they are made. A failing read, seek or
  // cut does nothing; a failing write puts down only shortWriteBytes of its
  // bytes when that is less than it asked for.
  void failOperation(long number) { failing_.insert(number); }
  void failOperationsFrom(long number) { failFrom_ = number; }
  void setShortWriteBytes(uint32_t n) { shortWriteBytes_ = n; }
  // The same by kind: the nth read (from 1), or every cut.
  void failNth(FileOp op, long n) { failingByKind_.insert({op, n}); }
  void failEvery(FileOp op) { failingKinds_.insert(op); }
  long operationCount() const { return operations_; }

  // The heap refuses the Nth request (from 1), or every request once the
  // live bytes would pass the limit.
  void failAllocation(long number) { failingAllocations_.insert(number); }
  void setHeapLimit(size_t bytes) { heapLimit_ = bytes; }
  long allocationCount() const { return allocations_; }
  size_t liveBlocks() const { return heap_.liveBlocks(); }

  void setClock(LocalTime now) { clock_ = now; }
  std::string& out() { return out_; }
  long flushes() const { return flushes_; }

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<DirSearch> search(std::string_view pattern, uint8_t attributeMask) override;
  LocalTime localTime() override { return clock_; }
  void* allocate(size_t n) override;
  bool release(void* block, size_t n) override { return heap_.release(block, n); }
  size_t allocatedSize(const void* block) override { return heap_.allocatedSize(block); }
  void writeOut(std::string_view text) override { out_.append(text); }
  void flushOut() override { ++flushes_; }

  // Called by the fake files: true when this operation is to fail.
  bool nextOperationFails(FileOp op);
  uint32_t shortWriteBytes() const { return shortWriteBytes_; }

 private:
  std::map<std::string, FakeEntry> files_;
  std::set<long> failing_;
  long failFrom_ = 0;
  std::set<std::pair<FileOp, long>> failingByKind_;
  std::set<FileOp> failingKinds_;
  std::map<FileOp, long> countByKind_;
  long operations_ = 0;
  uint32_t shortWriteBytes_ = 0;
  std::set<long> failingAllocations_;
  size_t heapLimit_ = SIZE_MAX;
  long allocations_ = 0;
  SizedHeap heap_;
  LocalTime clock_{1990, 3, 15, 14, 30, 8};
  std::string out_;
  long flushes_ = 0;
};

}  // namespace fv::test
