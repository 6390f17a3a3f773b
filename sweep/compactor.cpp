#include "sweep/compactor.h"

#include <algorithm>
#include <array>
#include <functional>

#include "common/format.h"

namespace fv {
namespace {

constexpr uint32_t FREE_BODY_MAX = 0xFFFF;
// A recovery write is tried again: a fault that passes must not cost a record.
constexpr int RECOVERY_ATTEMPTS = 3;
// Holds any single record, 12 + 65,535 bytes, and a good many small ones.
constexpr uint32_t RUN_BUFFER_SIZE = 128 * 1024;
// Without the run buffer a record moves through this much memory at a time.
constexpr uint32_t PIECE_SIZE = 4096;

bool wholeWrite(File& file, const uint8_t* data, uint32_t n) {
  return n == 0 || file.write(data, n) == static_cast<int32_t>(n);
}

}  // namespace

Compactor::Compactor(Platform& sys, File& file, bool enabled)
    : sys_(sys), file_(file), enabled_(enabled) {
  if (enabled_) runBuffer_ = static_cast<uint8_t*>(sys_.allocate(RUN_BUFFER_SIZE));
}

Compactor::~Compactor() {
  if (runBuffer_ != nullptr) sys_.release(runBuffer_, RUN_BUFFER_SIZE);
}

// A record that does not follow the run, or does not fit behind it, starts
// a new one.
void Compactor::keepRecord(uint32_t recordPosition, const RecordHeader& header) {
  if (!enabled_ || !moving_) return;
  uint32_t size = RECORD_HEADER_SIZE + header.length;
  uint32_t capacity = runBuffer_ != nullptr ? RUN_BUFFER_SIZE : 0;
  if (recordPosition != runEnd_ || runEnd_ - runStart_ + size > capacity) moveRun();
  if (!moving_) return;
  if (runStart_ == runEnd_) runStart_ = recordPosition;
  lastRecord_ = recordPosition;
  runEnd_ = recordPosition + size;
}

void Compactor::dropRecord() {
  if (enabled_ && moving_) moveRun();
}

void Compactor::stopAt(uint32_t position) {
  if (!enabled_ || !moving_) return;
  moveRun();
  if (moving_) stopMoving(position);
}

void Compactor::finish() {
  if (!enabled_) return;
  uint32_t end = 0;
  if (moving_ && !findEnd(end)) stopMoving(runStart_);
  if (moving_) {
    // Only the last record of the stream can run past the end of the file.
    if (runEnd_ > end) runEnd_ = lastRecord_;
    moveRun();
  }
  if (!moving_) {
    print(sys_, "** File not compressed: compaction stopped at %06lx **\n", stopPosition_);
    return;
  }
  if (!cutAt(writePosition_, end)) return;
  print(sys_, "File compressed: %d bytes saved\n",
        static_cast<int16_t>(static_cast<uint16_t>(end - writePosition_)));
}

// A run that nothing has been dropped in front of is where it belongs.
void Compactor::moveRun() {
  uint32_t length = runEnd_ - runStart_;
  if (length == 0) return;
  if (runStart_ != writePosition_) {
    bool moved = runBuffer_ != nullptr ? moveWhole(length) : moveInPieces(length);
    if (!moved) return;
  }
  writePosition_ += length;
  runStart_ = runEnd_;
}

bool Compactor::moveWhole(uint32_t length) {
  if (!seekTo(runStart_)) {
    fail("seek", runStart_);
    stopMoving(runStart_);
    return false;
  }
  if (file_.read(runBuffer_, length) != static_cast<int32_t>(length)) {
    fail("read", runStart_);
    stopMoving(runStart_);
    return false;
  }
  if (!seekTo(writePosition_) || !wholeWrite(file_, runBuffer_, length)) {
    fail("write", writePosition_);
    putBack(length);
    stopMoving(runStart_);
    return false;
  }
  return true;
}

// Front to back is safe: the write position lies in front of the record.
bool Compactor::moveInPieces(uint32_t length) {
  std::array<uint8_t, PIECE_SIZE> piece{};
  for (uint32_t done = 0; done < length;) {
    uint32_t n = std::min(PIECE_SIZE, length - done);
    if (!seekTo(runStart_ + done) || file_.read(piece.data(), n) != static_cast<int32_t>(n)) {
      fail("read", runStart_ + done);
      stopMoving(runStart_);
      return false;
    }
    if (!seekTo(writePosition_ + done) || !wholeWrite(file_, piece.data(), n)) {
      fail("write", writePosition_ + done);
      stopMoving(runStart_);
      return false;
    }
    done += n;
  }
  return true;
}

// A failed move may have written over the front of the run's old place;
// the run is still whole in the buffer, so it goes back there.
void Compactor::putBack(uint32_t length) {
  if (writePosition_ + length <= runStart_) return;
  bool restored = retry("putting back the records", runStart_, [&] {
    return seekTo(runStart_) && wholeWrite(file_, runBuffer_, length);
  });
  if (!restored) print(sys_, "** the records at %06lx may be damaged **\n", runStart_);
}

void Compactor::stopMoving(uint32_t position) {
  moving_ = false;
  stopPosition_ = position;
  fillWithFree(writePosition_, position);
}

bool Compactor::seekTo(uint32_t position) {
  return file_.seek(position, SeekOrigin::Start) == static_cast<int64_t>(position);
}

bool Compactor::retry(const char* step, uint32_t position, const std::function<bool()>& attempt) {
  for (int n = 0; n < RECOVERY_ATTEMPTS; ++n) {
    if (attempt()) return true;
    print(sys_, "** %s failed at %06lx - error code:%d **\n", step, position,
          static_cast<int16_t>(file_.lastError()));
  }
  return false;
}

void Compactor::fail(const char* operation, uint32_t position) {
  print(sys_, "** %s failed at %06lx - error code:%d; compaction stopped **\n", operation,
        position, static_cast<int16_t>(file_.lastError()));
}

// Turns [from, to) into Free records, each at most 12 + 65,535 bytes and
// none shorter than a header. Only the headers are written: a Free body
// means nothing.
void Compactor::fillWithFree(uint32_t from, uint32_t to) {
  constexpr uint32_t FREE_RECORD_MAX = RECORD_HEADER_SIZE + FREE_BODY_MAX;
  while (to - from >= RECORD_HEADER_SIZE && from < to) {
    uint32_t size = std::min(to - from, FREE_RECORD_MAX);
    uint32_t rest = to - from - size;
    if (rest > 0 && rest < RECORD_HEADER_SIZE) size -= RECORD_HEADER_SIZE;
    RecordHeader free;
    free.kind = Free;
    free.length = static_cast<uint16_t>(size - RECORD_HEADER_SIZE);
    if (!retry("marking free space", from,
               [&] { return seekTo(from) && writeRecordHeader(file_, free); }))
      return;
    from += size;
  }
}

bool Compactor::findEnd(uint32_t& end) {
  return retry("finding the end of the file", runStart_, [&] {
    int64_t found = file_.seek(0, SeekOrigin::End);
    end = static_cast<uint32_t>(found);
    return found >= 0;
  });
}

// When the cut fails, the tail behind the write position still holds old
// copies of moved records; it becomes Free records so that no record shows
// twice.
bool Compactor::cutAt(uint32_t position, uint32_t end) {
  if (retry("cutting the file", position, [&] { return seekTo(position) && file_.cut(position); }))
    return true;
  fillWithFree(position, end);
  return false;
}

}  // namespace fv
