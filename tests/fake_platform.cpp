/*
 * Serves file operations from byte vectors held in memory and makes chosen ones fail. A successful
 * open hands out a file object with its own position that shares the vector of the map entry, so
 * bytes written through one handle show up in other handles on that entry and in file(). A read,
 * write, seek or cut first calls nextOperationFails, which numbers it and decides whether it
 * fails. The file objects hold a reference to the platform, so the platform must outlive them.
 */
#include "tests/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/find_match.h"
#include "common/wildcard.h"

namespace fv::test {
namespace {

constexpr int FAKE_EIO = 5;

class FakeFile final : public File {
 public:
  FakeFile(FakePlatform& owner, std::shared_ptr<Bytes> bytes, bool writable)
      : owner_(owner), bytes_(std::move(bytes)), writable_(writable) {}

  int32_t read(uint8_t* buffer, uint32_t n) override {
    if (owner_.nextOperationFails(FileOp::Read)) return fail();
    // seek may leave the position past the end; testing first keeps the unsigned subtraction from
    // wrapping.
    uint64_t available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(n, available));
    if (count > 0) std::memcpy(buffer, bytes_->data() + position_, count);
    position_ += count;
    error_ = 0;
    return static_cast<int32_t>(count);
  }

  int32_t write(const uint8_t* data, uint32_t n) override {
    uint32_t count = n;
    // Asked before the writable check, so a write refused on a read-only file still uses up its
    // number.
    bool failing = owner_.nextOperationFails(FileOp::Write);
    if (!writable_) return fail();
    if (failing) {
      // With 10 bytes asked and a short count of 4, four bytes are stored and 4 comes back with
      // the error set. A short count of 10 or more stores nothing and returns -1.
      count = std::min(n, owner_.shortWriteBytes());
      if (count == n) return fail();
    }
    if (position_ + count > bytes_->size()) bytes_->resize(position_ + count);
    if (count > 0) std::memcpy(bytes_->data() + position_, data, count);
    position_ += count;
    if (failing) {
      error_ = FAKE_EIO;
      return static_cast<int32_t>(count);
    }
    error_ = 0;
    return static_cast<int32_t>(count);
  }

  int64_t seek(int64_t offset, SeekOrigin origin) override {
    if (owner_.nextOperationFails(FileOp::Seek)) return fail();
    int64_t base = origin == SeekOrigin::Start     ? 0
                   : origin == SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                   : static_cast<int64_t>(bytes_->size());
    int64_t target = base + offset;
    // A refused target leaves the position where it was.
    if (target < 0 || target > MAX_FILE_POSITION) {
      error_ = EINVAL;
      return -1;
    }
    position_ = static_cast<uint64_t>(target);
    error_ = 0;
    return target;
  }

  bool cut(uint32_t length) override {
    if (owner_.nextOperationFails(FileOp::Cut) || !writable_) {
      fail();
      return false;
    }
    // The position is not moved, so it may now lie past the end; later reads then return 0.
    bytes_->resize(length);
    error_ = 0;
    return true;
  }

  bool close() override { return true; }
  int lastError() const override { return error_; }

 private:
  int fail() {
    error_ = FAKE_EIO;
    return -1;
  }

  FakePlatform& owner_;
  std::shared_ptr<Bytes> bytes_;
  bool writable_;
  uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace

void FakePlatform::addFile(const std::string& path, Bytes bytes, bool readOnly) {
  FakeEntry entry;
  *entry.bytes = std::move(bytes);
  entry.readOnly = readOnly;
  // Replaces an entry of the same path, while files already open keep the old bytes through their
  // shared pointer.
  files_[path] = entry;
}

const Bytes& FakePlatform::file(const std::string& path) const {
  auto it = files_.find(path);
  if (it == files_.end()) throw std::out_of_range("no fake file " + path);
  return *it->second.bytes;
}

bool FakePlatform::nextOperationFails(FileOp op) {
  ++operations_;
  // Both counts advance on every call, so one operation can be the seventh overall and the third
  // write.
  long nth = ++countByKind_[op];
  return failing_.count(operations_) != 0 || (failFrom_ > 0 && operations_ >= failFrom_) ||
         failingByKind_.count({op, nth}) != 0 || failingKinds_.count(op) != 0;
}

std::unique_ptr<File> FakePlatform::open(const std::string& path, OpenMode mode) {
  auto it = files_.find(path);
  if (it == files_.end()) return nullptr;
  if (mode == OpenMode::ReadWrite && it->second.readOnly) return nullptr;
  return std::make_unique<FakeFile>(*this, it->second.bytes, mode == OpenMode::ReadWrite);
}

std::unique_ptr<DirSearch> FakePlatform::search(std::string_view pattern, uint8_t) {
  std::string folder(patternFolder(pattern));
  std::vector<MatchInfo> matches;
  for (const auto& [path, entry] : files_) {
    if (path.compare(0, folder.size(), folder) != 0) continue;
    std::string name = path.substr(folder.size());
    if (name.find('/') != std::string::npos || name.empty() || name[0] == '.') continue;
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

void* FakePlatform::allocate(size_t n) {
  ++allocations_;
  if (failingAllocations_.count(allocations_) != 0) return nullptr;
  // With 60 bytes live and a limit of 100, a request for 40 is granted and one for 41 refused.
  if (heap_.liveBytes() + n > heapLimit_) return nullptr;
  return heap_.allocate(n);
}

}  // namespace fv::test
