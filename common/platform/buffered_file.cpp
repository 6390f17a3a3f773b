#include "common/platform/buffered_file.h"

#include <algorithm>
#include <cstring>

namespace fv {
namespace {

// Most reads are record headers of 12 bytes, for which a call into the
// library's memcpy costs more than the copy itself.
void copyBytes(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
    return;
  }
  std::memcpy(to, from, n);
}

}  // namespace

BufferedFile::BufferedFile(std::unique_ptr<File> inner, OpenMode mode, uint32_t blockSize)
    : inner_(std::move(inner)),
      blockSize_(blockSize),
      keepBehind_(blockSize / KEEP_BEHIND_SHARE),
      writeBehind_(mode == OpenMode::ReadWrite),
      readBlock_(std::make_unique_for_overwrite<uint8_t[]>(blockSize)) {
  if (writeBehind_) pendingBlock_ = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
}

BufferedFile::~BufferedFile() {
  if (!closed_) flush();
}

int32_t BufferedFile::read(uint8_t* buffer, uint32_t n) {
  // A header or a body that lies inside the block: one copy.
  if (n > 0 && position_ >= readStart_ && position_ + n <= readEnd_) {
    const uint8_t* from = readBlock_.get() + (position_ - readStart_);
    copyBytes(buffer, from, n);
    // A header is followed by its body and the next header: the lines
    // behind it are asked for now, while the caller works on what it read.
    // Fresh from the system, they are rarely in the cache yet.
    __builtin_prefetch(from + n + 64);
    __builtin_prefetch(from + n + 128);
    __builtin_prefetch(from + n + 192);
    __builtin_prefetch(from + n + 256);
    position_ += n;
    error_ = 0;
    return static_cast<int32_t>(n);
  }
  return readAcross(buffer, n);
}

// Apart from read(), so that the read of a record inside the block stays a
// few instructions.
int32_t BufferedFile::readAcross(uint8_t* buffer, uint32_t n) {
  if (passesTheBlockBy(n)) {
    int32_t got = readStraight(position_, buffer, n);
    if (got < 0) return -1;
    position_ += got;
    straightEnd_ = position_;
    error_ = 0;
    return got;
  }
  uint32_t done = 0;
  while (done < n) {
    int64_t at = position_ + done;
    if (at < readStart_ || at >= readEnd_) {
      if (fillFrom(at) < 0) return -1;
      if (at >= readEnd_) break;  // the end of the file
    }
    auto take = static_cast<uint32_t>(std::min<int64_t>(n - done, readEnd_ - at));
    std::memcpy(buffer + done, readBlock_.get() + (at - readStart_), take);
    done += take;
  }
  position_ += done;
  error_ = 0;
  return static_cast<int32_t>(done);
}

std::span<const uint8_t> BufferedFile::bytesHeld() {
  if (position_ < readStart_ || position_ >= readEnd_) return {};
  return {readBlock_.get() + (position_ - readStart_), static_cast<size_t>(readEnd_ - position_)};
}

// A small continuing write joins the pending run, which goes out first when
// the write would overfill it.
int32_t BufferedFile::write(const uint8_t* data, uint32_t n) {
  if (!writeBehind_ || position_ != lastWriteEnd_ || n >= blockSize_ / STRAIGHT_WRITE_SHARE)
    return writeThrough(data, n);
  if (pendingEnd_ - pendingStart_ + n > blockSize_ && !flush()) return -1;
  if (pendingStart_ == pendingEnd_) pendingStart_ = pendingEnd_ = position_;
  if (n > 0) std::memcpy(pendingBlock_.get() + (pendingEnd_ - pendingStart_), data, n);
  pendingEnd_ += n;
  copyIntoReadBlock(position_, data, n);
  position_ += n;
  lastWriteEnd_ = position_;
  error_ = 0;
  return static_cast<int32_t>(n);
}

int64_t BufferedFile::seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = position_;
  if (origin == SeekOrigin::End) {
    base = endPosition();
    if (base < 0) return -1;
  }
  int64_t target = base + offset;
  if (target < 0 || target > MAX_FILE_POSITION) return refuseSeek(target);
  position_ = target;
  error_ = 0;
  return target;
}

// The file underneath refuses the position too, so that the error code is
// the one its system gives for it.
int64_t BufferedFile::refuseSeek(int64_t target) {
  inner_->seek(target, SeekOrigin::Start);
  error_ = inner_->lastError();
  return -1;
}

// Only a seek from the end asks the file underneath, for its length; the
// pending run may reach beyond it.
int64_t BufferedFile::endPosition() {
  int64_t end = inner_->seek(0, SeekOrigin::End);
  if (end < 0) return innerFailed();
  return pendingEnd_ > pendingStart_ ? std::max(end, pendingEnd_) : end;
}

// Pending bytes behind the cut would be cut off again at once: they are
// dropped, and only the rest goes out first.
bool BufferedFile::cut(uint32_t length) {
  pendingEnd_ = std::max(pendingStart_, std::min<int64_t>(pendingEnd_, length));
  if (!flush()) return false;
  readStart_ = readEnd_ = 0;
  if (!inner_->cut(length)) {
    innerFailed();
    return false;
  }
  error_ = 0;
  return true;
}

bool BufferedFile::sync() {
  if (!flush()) return false;
  if (!inner_->sync()) {
    innerFailed();
    return false;
  }
  error_ = 0;
  return true;
}

void BufferedFile::startWriteBack(int64_t offset, uint32_t n) {
  if (pendingMeets(offset, offset + n)) flush();
  inner_->startWriteBack(offset, n);
}

bool BufferedFile::close() {
  closed_ = true;
  bool flushed = flush();
  int flushError = error_;
  bool closed = inner_->close();
  error_ = flushed ? inner_->lastError() : flushError;
  return flushed && closed;
}

// Reads the block that holds position, beginning a little in front of it:
// the cleaner reads a short run of records again once it has read past
// them, and they are then still in the block. What the block already holds of
// that is kept; the rest comes from the file underneath, after the pending
// run has gone out if the part read would meet it, since the file does
// not hold it yet.
//
// The file underneath may hand its bytes over in pieces: the block is
// read until it is full or the file ends, so that a block short of its
// size always ends where the file ends, and a read from it is short only
// there.
int32_t BufferedFile::fillFrom(int64_t position) {
  int64_t start = std::max<int64_t>(0, position - keepBehind_);
  int64_t kept = readStart_ <= start && start < readEnd_ ? readEnd_ - start : 0;
  int64_t from = start + kept;
  if (pendingMeets(from, start + blockSize_) && !flush()) return -1;
  if (kept > 0)
    std::memmove(readBlock_.get(), readBlock_.get() + (start - readStart_),
                 static_cast<size_t>(kept));
  readStart_ = readEnd_ = 0;  // a failed read may leave anything in the block
  if (inner_->seek(from, SeekOrigin::Start) != from) return innerFailed();
  auto want = static_cast<uint32_t>(blockSize_ - kept);
  uint32_t got = 0;
  while (got < want) {
    int32_t piece = inner_->read(readBlock_.get() + kept + got, want - got);
    if (piece < 0) return innerFailed();
    if (piece == 0) break;
    got += static_cast<uint32_t>(piece);
  }
  readStart_ = start;
  readEnd_ = from + got;
  return static_cast<int32_t>(got);
}

// The walk reads forward, a header or a body at a time, and it alone needs
// the block read ahead: from the first read that lies wholly behind the
// block's end on, and from a read in front of the block that goes on where
// the last read from the file beneath ended (a walk begun again from the
// front). Any other read not wholly inside the block (the cleaner reading a
// run again, a checkpoint's bytes in front of the write position, the last
// body of the block), and one of an eighth of a block or more (a run, a
// checkpoint's saved bytes), would cost the walk its block and a second
// read of it: such a read goes to the file beneath instead, and the block
// stays as it is.
bool BufferedFile::passesTheBlockBy(uint32_t n) const {
  if (readStart_ >= readEnd_) return false;
  bool walkGoesOn = position_ < readStart_ && position_ == straightEnd_;
  return (position_ < readEnd_ && !walkGoesOn) || n >= blockSize_ / STRAIGHT_READ_SHARE;
}

// Like the block's read, until n bytes or the end of the file have come,
// after the pending run has gone out if the read would meet it.
int32_t BufferedFile::readStraight(int64_t position, uint8_t* buffer, uint32_t n) {
  if (pendingMeets(position, position + n) && !flush()) return -1;
  if (inner_->seek(position, SeekOrigin::Start) != position) return innerFailed();
  uint32_t got = 0;
  while (got < n) {
    int32_t piece = inner_->read(buffer + got, n - got);
    if (piece < 0) return innerFailed();
    if (piece == 0) break;
    got += static_cast<uint32_t>(piece);
  }
  return static_cast<int32_t>(got);
}

// The count is the file's own, a short one included.
int32_t BufferedFile::writeThrough(const uint8_t* data, uint32_t n) {
  if (!flush()) return -1;
  if (inner_->seek(position_, SeekOrigin::Start) != position_) return innerFailed();
  int32_t put = inner_->write(data, n);
  error_ = inner_->lastError();
  if (put != static_cast<int32_t>(n)) writeBehind_ = false;
  if (put > 0) {
    copyIntoReadBlock(position_, data, static_cast<uint32_t>(put));
    position_ += put;
    lastWriteEnd_ = position_;
  }
  return put;
}

// On failure the run stays pending, to be tried again.
bool BufferedFile::flush() {
  if (pendingStart_ == pendingEnd_) return true;
  auto size = static_cast<uint32_t>(pendingEnd_ - pendingStart_);
  if (inner_->seek(pendingStart_, SeekOrigin::Start) != pendingStart_ ||
      inner_->write(pendingBlock_.get(), size) != static_cast<int32_t>(size)) {
    innerFailed();
    return false;
  }
  pendingStart_ = pendingEnd_;
  return true;
}

bool BufferedFile::pendingMeets(int64_t from, int64_t to) const {
  return pendingStart_ < pendingEnd_ && from < pendingEnd_ && pendingStart_ < to;
}

// Keeps the block read ahead equal to the file as written.
void BufferedFile::copyIntoReadBlock(int64_t position, const uint8_t* data, uint32_t n) {
  int64_t from = std::max(position, readStart_);
  int64_t to = std::min(position + n, readEnd_);
  if (from < to)
    std::memcpy(readBlock_.get() + (from - readStart_), data + (from - position),
                static_cast<size_t>(to - from));
}

int32_t BufferedFile::innerFailed() {
  error_ = inner_->lastError();
  writeBehind_ = false;
  return -1;
}

}  // namespace fv
