/*
 * Keeps a whole file system in memory, with failures a test can place at a chosen operation.
 * FakePlatform maps paths to entries, and each open FakeFile shares the bytes of its entry while
 * keeping its own position and error. File operations first pass through nextOperationFails, which
 * counts them and decides whether they fail; changes that succeed go to logChange when logging is
 * on. Opening takes a hold on the path that the FakeFile gives back when it is destroyed.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/platform/listed_search.h"
#include "common/platform/wildcard.h"

namespace fv::test {
namespace {

constexpr int FAKE_ENOENT = 2;
constexpr int FAKE_EEXIST = 17;

// The fuzz targets make a fake platform for every input, and a compaction
// writes its journal's second slot 256 KiB into the journal: the contents
// of a file that is gone are kept, emptied, for the next new file, so that
// such a file costs no fresh pages from the system each time.
constexpr size_t SPARE_CONTENTS_MAX = 4;

std::vector<std::unique_ptr<Bytes>>& spareContents() {
  static std::vector<std::unique_ptr<Bytes>> spare;
  return spare;
}

// The deleter of the shared pointers that newContents makes. It takes ownership first, so contents
// that find the pool full are freed on return.
void keepContents(Bytes* bytes) {
  std::unique_ptr<Bytes> owned(bytes);
  auto& spare = spareContents();
  if (spare.size() == SPARE_CONTENTS_MAX) return;
  owned->clear();
  spare.push_back(std::move(owned));
}

class FakeFile final : public File {
 public:
  FakeFile(FakePlatform& owner, std::string path, std::shared_ptr<Bytes> bytes, OpenMode mode)
      : owner_(owner),
        path_(std::move(path)),
        bytes_(std::move(bytes)),
        mode_(mode),
        writable_(mode == OpenMode::ReadWrite) {}
  // The hold ends here and not in close(), so a closed file that still exists keeps its path in
  // use.
  ~FakeFile() override { owner_.letGo(path_, mode_); }

  int32_t read(uint8_t* buffer, uint32_t n) override {
    if (owner_.nextOperationFails(FileOp::Read, path_)) return fail();
    // A position past the end, which seek allows, reads as 0 bytes and not as an error.
    uint64_t available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(n, available));
    // A piece size above 0 caps each read: with 1000, a request for 4096 bytes gives at most 1000,
    // and the caller has to ask again.
    if (owner_.readPiece() > 0) count = std::min(count, owner_.readPiece());
    if (count > 0) std::memcpy(buffer, bytes_->data() + position_, count);
    position_ += count;
    error_ = 0;
    return static_cast<int32_t>(count);
  }

  int32_t write(const uint8_t* data, uint32_t n) override {
    uint32_t count = n;
    // Asked before the test for writable_, so a write to a file opened for reading still counts as
    // an operation.
    bool failing = owner_.nextOperationFails(FileOp::Write, path_);
    if (!writable_) return fail();
    if (failing) {
      // A failing write can be a short one. With shortWriteBytes() at 100, a write of 512 stores
      // 100 bytes, returns 100 and sets the error; a write of 80 would fit whole, so it stores
      // nothing and returns -1.
      count = std::min(n, owner_.shortWriteBytes());
      if (count == n) return fail();
    }
    // Writing behind the end fills the gap with zeros.
    if (position_ + count > bytes_->size()) bytes_->resize(position_ + count);
    if (count > 0) std::memcpy(bytes_->data() + position_, data, count);
    // Logged before position_ moves, as the entry needs the offset where the write began, and with
    // only the bytes that were stored.
    if (count > 0) owner_.logChange({FileOp::Write, path_, position_, Bytes(data, data + count)});
    position_ += count;
    if (failing) {
      error_ = owner_.failureCode();
      return static_cast<int32_t>(count);
    }
    error_ = 0;
    return static_cast<int32_t>(count);
  }

  int64_t seek(int64_t offset, SeekOrigin origin) override {
    if (owner_.nextOperationFails(FileOp::Seek, path_)) return fail();
    int64_t base = origin == SeekOrigin::Start     ? 0
                   : origin == SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                   : static_cast<int64_t>(bytes_->size());
    // From the end of a file of 100 bytes, an offset of -20 gives 80. A target out of range leaves
    // the position as it was.
    int64_t target = base + offset;
    if (target < 0 || target > MAX_FILE_POSITION) {
      error_ = EINVAL;
      return -1;
    }
    position_ = static_cast<uint64_t>(target);
    error_ = 0;
    return target;
  }

  bool cut(uint32_t length) override {
    if (owner_.nextOperationFails(FileOp::Cut, path_) || !writable_) {
      fail();
      return false;
    }
    bytes_->resize(length);
    owner_.logChange({FileOp::Cut, path_, length, {}});
    error_ = 0;
    return true;
  }

  bool sync() override {
    if (owner_.nextOperationFails(FileOp::Sync, path_)) {
      fail();
      return false;
    }
    owner_.logChange({FileOp::Sync, path_, 0, {}});
    error_ = 0;
    return true;
  }

  void startWriteBack(int64_t, uint32_t) override {}

  bool close() override { return true; }
  int lastError() const override { return error_; }

 private:
  // Sets the error that lastError() reports. read, write and seek pass the -1 on; cut and sync
  // return false instead.
  int fail() {
    error_ = owner_.failureCode();
    return -1;
  }

  FakePlatform& owner_;
  std::string path_;
  std::shared_ptr<Bytes> bytes_;
  OpenMode mode_;
  bool writable_;
  uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace

std::shared_ptr<Bytes> newContents() {
  auto& spare = spareContents();
  if (spare.empty()) return {new Bytes, keepContents};
  // release() empties the pool's pointer before pop_back destroys it, so the contents have one
  // owner, and they come back to the pool through the same deleter.
  std::shared_ptr<Bytes> bytes(spare.back().release(), keepContents);
  spare.pop_back();
  return bytes;
}

void FakePlatform::addFile(const std::string& path, Bytes bytes, bool readOnly) {
  FakeEntry entry;
  *entry.bytes = std::move(bytes);
  entry.readOnly = readOnly;
  files_[path] = entry;
}

void FakePlatform::addDevice(const std::string& path) {
  FakeEntry entry;
  entry.device = true;
  files_[path] = entry;
}

void FakePlatform::addSymbolicLink(const std::string& path, const std::string& target) {
  // The copied entry shares the target's bytes, so a write through either path shows in both. A
  // target that is not there throws.
  FakeEntry link = files_.at(target);
  link.symbolicLink = true;
  files_[path] = link;
}

void FakePlatform::addHardLink(const std::string& path, const std::string& target) {
  FakeEntry& file = files_.at(target);
  // Set through the reference before the copy, so both names carry the count and openOwnFile turns
  // both away.
  file.names = 2;
  files_[path] = file;
}

const Bytes& FakePlatform::file(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end()) throw std::out_of_range("no fake file " + path);
  return *it->second.bytes;
}

bool FakePlatform::isHidden(const std::string& path) const {
  auto it = files_.find(path);
  return it != files_.end() && it->second.hidden;
}

// Copies the bytes, so later changes to the files do not reach a snapshot already taken.
std::map<std::string, Bytes> FakePlatform::snapshot() const {
  std::map<std::string, Bytes> files;
  for (const auto& [path, entry] : files_) files[path] = *entry.bytes;
  return files;
}

void FakePlatform::logChange(FileChange change) {
  if (!logging_) return;
  // The number of the operation that made the change, which ties the log to the counts that
  // failures are set by.
  change.operation = operations_;
  changes_.push_back(std::move(change));
}

// Takes a hold with no FakeFile behind it, so that a conflicting open reports InUse.
void FakePlatform::holdElsewhere(const std::string& path, OpenMode mode) { hold(path, mode); }

// Many readers or one writer. A refusal counts nothing, so it must not be followed by letGo.
bool FakePlatform::hold(const std::string& path, OpenMode mode) {
  if (writers_[path] > 0 || (mode == OpenMode::ReadWrite && readers_[path] > 0)) return false;
  ++(mode == OpenMode::ReadWrite ? writers_ : readers_)[path];
  return true;
}

void FakePlatform::letGo(const std::string& path, OpenMode mode) {
  --(mode == OpenMode::ReadWrite ? writers_ : readers_)[path];
}

bool FakePlatform::nextOperationFails(FileOp op, const std::string& path) {
  ++operations_;
  // Operations are numbered from 1, and 0 turns the stop off. The signal is set during the
  // operation, which still runs on.
  if (stopAt_ > 0 && operations_ == stopAt_) stop_ = stopSignal_;
  auto kind = static_cast<size_t>(op);
  // The same operation is counted three ways: among all, among its kind, and among its kind on
  // this path. The fifth operation may be the second write and the first to its file, and a
  // failure set by any of these numbers hits it.
  long nth = ++countByKind_[kind];
  auto file = countOfFile_.find(path);
  if (file == countOfFile_.end()) file = countOfFile_.emplace(path, CountByKind{}).first;
  long nthOfFile = ++file->second[kind];
  // The threshold is a number among all operations, not among writes: from 10 on, a write to that
  // path as operation 12 fails, while a read there is not touched by this rule.
  bool failingWrite = failWritesFrom_ > 0 && op == FileOp::Write && operations_ >= failWritesFrom_ &&
                      path == failWritesOf_;
  return failingWrite || failing_.count(operations_) != 0 ||
         (failFrom_ > 0 && operations_ >= failFrom_) ||
         failingByKind_.count({op, nth}) != 0 || failingKinds_.count(op) != 0 ||
         (!failingOfFile_.empty() && failingOfFile_.count({path, {op, nthOfFile}}) != 0);
}

std::unique_ptr<File> FakePlatform::openFile(const std::string& path, OpenMode mode,
                                             OpenError& error) {
  auto it = files_.find(path);
  // The order matters: hold() counts when it succeeds, so it comes last, after the tests that can
  // still refuse the file.
  error = it == files_.end()                                      ? OpenError::Missing
          : mode == OpenMode::ReadWrite && it->second.readOnly ? OpenError::Refused
          : !hold(path, mode)                                     ? OpenError::InUse
                                                                  : OpenError::None;
  if (error != OpenError::None) return nullptr;
  return std::make_unique<FakeFile>(*this, path, it->second.bytes, mode);
}

std::unique_ptr<File> FakePlatform::openOwnFile(const std::string& path, OpenMode mode,
                                                OpenError& error) {
  auto it = files_.find(path);
  if (it != files_.end() && (it->second.symbolicLink || it->second.names > 1)) {
    error = OpenError::NotOwn;
    return nullptr;
  }
  return openFile(path, mode, error);
}

std::unique_ptr<File> FakePlatform::createHidden(const std::string& path,
                                                 const std::string& modelPath, int& error) {
  // A model that does not exist gives a writable file; the count comes first because
  // files_[modelPath] alone would add an entry for it.
  bool readOnly = files_.count(modelPath) != 0 && files_[modelPath].readOnly;
  return create(path, true, readOnly, error);
}

std::unique_ptr<File> FakePlatform::createFile(const std::string& path,
                                               const std::string& modelPath, int& error) {
  bool readOnly = files_.count(modelPath) != 0 && files_[modelPath].readOnly;
  return create(path, false, readOnly, error);
}

std::unique_ptr<File> FakePlatform::openForWriting(const std::string& path, int& error) {
  auto it = files_.find(path);
  if (it == files_.end() || !it->second.device) {
    error = it == files_.end() ? FAKE_ENOENT : FAKE_EEXIST;
    return nullptr;
  }
  error = 0;
  return std::make_unique<FakeFile>(*this, path, it->second.bytes, OpenMode::ReadWrite);
}

std::unique_ptr<File> FakePlatform::create(const std::string& path, bool hidden, bool readOnly,
                                           int& error) {
  if (nextOperationFails(FileOp::Create, path)) {
    error = failureCode_;
    return nullptr;
  }
  if (files_.count(path) != 0) {
    error = FAKE_EEXIST;
    return nullptr;
  }
  FakeEntry entry;
  entry.hidden = hidden;
  entry.readOnly = readOnly;
  files_[path] = entry;
  hold(path, OpenMode::ReadWrite);
  logChange({FileOp::Create, path, 0, {}});
  error = 0;
  // The creator can write even to a read-only file; only a later openFile for writing is refused.
  return std::make_unique<FakeFile>(*this, path, entry.bytes, OpenMode::ReadWrite);
}

bool FakePlatform::renameFile(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (nextOperationFails(FileOp::Rename, from) || it == files_.end()) return false;
  // Copied before the erase, which ends the iterator's life. An entry already at `to` is replaced.
  FakeEntry moved = it->second;
  files_.erase(it);
  files_[to] = moved;
  return true;
}

bool FakePlatform::removeFile(const std::string& path) {
  // Only the entry goes: a FakeFile still open shares the bytes and can go on using them.
  if (nextOperationFails(FileOp::Remove, path) || files_.erase(path) == 0) return false;
  logChange({FileOp::Remove, path, 0, {}});
  return true;
}

bool FakePlatform::syncFolderOf(const std::string& path) {
  if (nextOperationFails(FileOp::SyncFolder, path)) return false;
  logChange({FileOp::SyncFolder, path, 0, {}});
  return true;
}

std::unique_ptr<DirSearch> FakePlatform::search(std::string_view pattern, uint8_t) {
  std::string folder(patternFolder(pattern));
  std::vector<MatchInfo> matches;
  for (const auto& [path, entry] : files_) {
    // With the folder "/d/", "/d/a.txt" leaves the name "a.txt", while "/d/sub/a.txt" leaves a
    // slash and is passed over, as are names that start with a dot.
    if (path.compare(0, folder.size(), folder) != 0) continue;
    std::string name = path.substr(folder.size());
    if (name.find('/') != std::string::npos || name.empty() || name[0] == '.') continue;
    if (entry.hidden) continue;
    if (!wildcardMatch(patternName(pattern), name)) continue;
    MatchInfo match;
    match.name = name;
    match.path = path;
    match.size = static_cast<uint32_t>(entry.bytes->size());
    match.attribute = entry.readOnly ? 0x21 : 0x20;
    matches.push_back(match);
  }
  return std::make_unique<ListedSearch>(std::move(matches));
}

void FakePlatform::writeOut(std::string_view text) {
  if (outFailure_ != OutputFailure::None) return;
  if (!discardOut_) {
    out_.append(text);
    return;
  }
  // Copied all the same, so that the sanitizers still see every byte of
  // the text read; into one buffer that keeps its memory from input to
  // input.
  static std::string scratch;
  scratch.assign(text);
}

void* FakePlatform::allocate(size_t n) {
  // Refused requests count too, so the numbers in failingAllocations_ are those of requests, from
  // 1.
  ++allocations_;
  if (failingAllocations_.count(allocations_) != 0) return nullptr;
  // The limit itself may be reached: with a limit of 1000 and 900 bytes live, 100 more are given
  // and 101 are not.
  if (heap_.liveBytes() + n > heapLimit_) return nullptr;
  return heap_.allocate(n);
}

}  // namespace fv::test
