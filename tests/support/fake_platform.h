// An in-memory platform for tests: files that live in a map, any single file
// operation made to fail by its number, reads that come in pieces, a heap
// that runs out at a chosen request or byte count, a settable clock,
// captured standard output, a stop asked for at a chosen operation, and a
// log of every change made to the files, from which the crash simulator
// builds what a crash would leave.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/platform/platform.h"
#include "common/platform/sized_heap.h"

namespace fv::test {

using Bytes = std::vector<uint8_t>;

enum class FileOp { Read, Write, Seek, Cut, Sync, Create, Remove, SyncFolder, Rename };
constexpr size_t FILE_OP_KINDS = 9;

// Empty contents for a new file, in memory that an earlier file gave back
// when there is some.
std::shared_ptr<Bytes> newContents();

struct FakeEntry {
  std::shared_ptr<Bytes> bytes = newContents();
  bool readOnly = false;
  bool hidden = false;
  // A symbolic link opens as the file it leads to; a hard link is another
  // name of the same file, which then has two.
  bool symbolicLink = false;
  int names = 1;
  // A pipe or a device: no regular file, written where it stands.
  bool device = false;
};

// One change to the files as the program made it. Syncs are logged too: a
// power loss keeps what was synced.
struct FileChange {
  FileOp op = FileOp::Write;  // Write, Cut, Sync, Create, Remove or SyncFolder
  std::string path;
  uint64_t offset = 0;  // where a write went, or the length a cut left
  Bytes bytes;          // what a write put down
  long operation = 0;   // the number of the operation that made it
};

class FakePlatform final : public Platform {
 public:
  // Files by path ("DATA.FVD", "sub/DATA.FVD").
  void addFile(const std::string& path, Bytes bytes, bool readOnly = false);
  // A symbolic link at path to the file at target, or a second name of it.
  void addSymbolicLink(const std::string& path, const std::string& target);
  void addHardLink(const std::string& path, const std::string& target);
  // A pipe or a device at path, which keeps what is written to it.
  void addDevice(const std::string& path);
  const Bytes& file(const std::string& path) const;
  bool hasFile(const std::string& path) const { return files_.count(path) != 0; }
  bool isHidden(const std::string& path) const;
  // Every file by path, as the files stand now.
  std::map<std::string, Bytes> snapshot() const;

  // File operations (reads, writes, seeks, cuts of every open file) are
  // numbered from 1 in the order they are made. A failing read, seek or
  // cut does nothing; a failing write puts down only shortWriteBytes of its
  // bytes when that is less than it asked for.
  void failOperation(long number) { failing_.insert(number); }
  void failOperationsFrom(long number) { failFrom_ = number; }
  // Every write to path from operation `number` on: a disk that has filled
  // up or broken for good under the database, while its journal is fine.
  void failWritesOfFrom(const std::string& path, long number) {
    failWritesOf_ = path;
    failWritesFrom_ = number;
  }
  // The error code a failed operation leaves: EIO unless set.
  void setFailureCode(int code) { failureCode_ = code; }
  int failureCode() const { return failureCode_; }
  void setShortWriteBytes(uint32_t n) { shortWriteBytes_ = n; }
  // The same by kind: the nth read (from 1), or every cut.
  void failNth(FileOp op, long n) { failingByKind_.insert({op, n}); }
  void failEvery(FileOp op) { failingKinds_.insert(op); }
  // The nth operation of that kind on one file only.
  void failNthOf(const std::string& path, FileOp op, long n) { failingOfFile_.insert({path, {op, n}}); }
  long operationCount() const { return operations_; }
  // Every read gives at most n bytes, in the middle of a file as well: a
  // system that hands a file over in pieces. 0 gives all that is asked.
  void setReadPiece(uint32_t n) { readPiece_ = n; }
  uint32_t readPiece() const { return readPiece_; }
  long countOf(FileOp op) const { return countByKind_[static_cast<size_t>(op)]; }

  // Changes to the files are logged from here on.
  void logChanges() { logging_ = true; }
  const std::vector<FileChange>& changes() const { return changes_; }
  void logChange(FileChange change);

  // The stop a signal would ask for, now or when file operation `number`
  // is made; endBySignal() keeps the signal it was given.
  void requestStop(int signal) { stop_ = signal; }
  void requestStopAtOperation(long number, int signal) {
    stopAt_ = number;
    stopSignal_ = signal;
  }
  int endedBy() const { return endedBy_; }

  // Holds path as another program would: opens through here find it in use.
  void holdElsewhere(const std::string& path, OpenMode mode);
  // Called by the fake files as they open and close.
  bool hold(const std::string& path, OpenMode mode);
  void letGo(const std::string& path, OpenMode mode);

  // The heap refuses the Nth request (from 1), or every request once the
  // live bytes would pass the limit.
  void failAllocation(long number) { failingAllocations_.insert(number); }
  void setHeapLimit(size_t bytes) { heapLimit_ = bytes; }
  long allocationCount() const { return allocations_; }
  size_t liveBlocks() const { return heap_.liveBlocks(); }

  void setClock(LocalTime now) { clock_ = now; }
  std::string& out() { return out_; }
  std::string& err() { return err_; }
  // Standard output fails from here on, as the reason says: what is
  // written is dropped.
  void failOut(OutputFailure why) { outFailure_ = why; }
  void setOutTerminal(bool terminal) { outIsTerminal_ = terminal; }
  // Standard output is read but not kept, for a caller that looks at none
  // of it: a fuzz target, whose inputs can each list thousands of lines.
  void discardOut() { discardOut_ = true; }
  long flushes() const { return flushes_; }

  std::unique_ptr<File> openFile(const std::string& path, OpenMode mode,
                                 OpenError& error) override;
  std::unique_ptr<File> openOwnFile(const std::string& path, OpenMode mode,
                                    OpenError& error) override;
  std::unique_ptr<File> createHidden(const std::string& path, const std::string& modelPath,
                                     int& error) override;
  std::unique_ptr<File> createFile(const std::string& path, const std::string& modelPath,
                                   int& error) override;
  std::unique_ptr<File> openForWriting(const std::string& path, int& error) override;
  // The fake's links lead to no other name.
  std::string resolvedPath(const std::string& path) override { return path; }
  std::string errorText(int code) override { return "error " + std::to_string(code); }
  bool renameFile(const std::string& from, const std::string& to) override;
  bool sameFile(const std::string& a, const std::string& b) override {
    return a == b && hasFile(a);
  }
  bool removeFile(const std::string& path) override;
  PathKind pathKind(const std::string& path) override {
    if (!hasFile(path)) return PathKind::Missing;
    return files_.at(path).device ? PathKind::Other : PathKind::Regular;
  }
  // As long as a POSIX system takes.
  size_t pathLengthMax() override { return 4095; }
  bool syncFolderOf(const std::string& path) override;
  std::unique_ptr<DirSearch> search(std::string_view pattern, uint8_t attributeMask) override;
  LocalTime localTime() override { return clock_; }
  void* allocate(size_t n) override;
  bool release(void* block, size_t n) override { return heap_.release(block, n); }
  size_t allocatedSize(const void* block) override { return heap_.allocatedSize(block); }
  void writeOut(std::string_view text) override;
  void flushOut() override { ++flushes_; }
  OutputFailure outFailure() override { return outFailure_; }
  bool outIsTerminal() override { return outIsTerminal_; }
  void writeErr(std::string_view text) override { err_.append(text); }
  int stopRequested() override { return stop_; }
  void endBySignal(int signal) override { endedBy_ = signal; }

  // Called by the fake files: true when this operation on path is to fail.
  bool nextOperationFails(FileOp op, const std::string& path = {});
  uint32_t shortWriteBytes() const { return shortWriteBytes_; }

 private:
  std::unique_ptr<File> create(const std::string& path, bool hidden, bool readOnly, int& error);

  std::map<std::string, FakeEntry> files_;
  std::set<long> failing_;
  long failFrom_ = 0;
  std::string failWritesOf_;
  long failWritesFrom_ = 0;
  int failureCode_ = 5;  // EIO
  std::set<std::pair<FileOp, long>> failingByKind_;
  std::set<FileOp> failingKinds_;
  std::set<std::pair<std::string, std::pair<FileOp, long>>> failingOfFile_;
  // Counted for every operation, so kept where a count costs no search
  // by a built key: the fuzz targets make millions of operations.
  using CountByKind = std::array<long, FILE_OP_KINDS>;
  std::map<std::string, CountByKind, std::less<>> countOfFile_;
  CountByKind countByKind_{};
  long operations_ = 0;
  bool logging_ = false;
  std::vector<FileChange> changes_;
  int stop_ = 0;
  long stopAt_ = 0;
  int stopSignal_ = 0;
  int endedBy_ = 0;
  std::map<std::string, int> readers_;
  std::map<std::string, int> writers_;
  uint32_t shortWriteBytes_ = 0;
  uint32_t readPiece_ = 0;
  std::set<long> failingAllocations_;
  size_t heapLimit_ = SIZE_MAX;
  long allocations_ = 0;
  SizedHeap heap_;
  LocalTime clock_{1990, 3, 15, 14, 30, 8};
  std::string out_;
  std::string err_;
  OutputFailure outFailure_ = OutputFailure::None;
  bool outIsTerminal_ = false;
  bool discardOut_ = false;
  long flushes_ = 0;
};

}  // namespace fv::test
