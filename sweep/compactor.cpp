#include "sweep/compactor.h"

#include <algorithm>
#include <array>
#include <functional>

#include "common/format.h"

namespace fv {
namespace {

constexpr int16_t COPIED_KIND_MAX = 7;
constexpr uint32_t FREE_BODY_MAX = 0xFFFF;
// A recovery write is tried again: a fault that passes must not cost a record.
constexpr int RECOVERY_ATTEMPTS = 3;
// Without a body buffer a record moves through this much memory at a time.
constexpr uint32_t PIECE_SIZE = 4096;

bool wholeWrite(File& file, const uint8_t* data, uint32_t n) {
  return n == 0 || file.write(data, n) == static_cast<int32_t>(n);
}

}  // namespace

bool staysInFile(int16_t kind) { return kind != Free && kind <= COPIED_KIND_MAX; }

Compactor::Compactor(Platform& sys, File& file, bool enabled)
    : sys_(sys), file_(file), enabled_(enabled) {}

void Compactor::keepRecord(uint32_t recordPosition, const RecordHeader& header, uint8_t* buffer) {
  if (!enabled_ || !moving_) return;
  bool complete = false;
  if (!readBody(recordPosition, header, buffer, complete)) return;
  if (!complete) return;  // cut short by the end of the file: dropped
  if (writePosition_ != recordPosition) {
    bool moved = buffer != nullptr ? moveRecord(header, buffer)
                                   : moveRecordInPieces(recordPosition, header);
    if (!moved) {
      fail("write", writePosition_);
      if (buffer != nullptr) putBack(recordPosition, header, buffer);
      stopAt(recordPosition);
      return;
    }
  }
  writePosition_ += RECORD_HEADER_SIZE + header.length;
}

void Compactor::stopAt(uint32_t position) {
  if (!enabled_ || !moving_) return;
  moving_ = false;
  stopPosition_ = position;
  fillWithFree(writePosition_, position);
}

void Compactor::finish() {
  if (!enabled_) return;
  if (!moving_) {
    print(sys_, "** File not compressed: compaction stopped at %06lx **\n", stopPosition_);
    return;
  }
  uint32_t oldLength = 0;
  if (!cutAt(writePosition_, oldLength)) return;
  print(sys_, "File compressed: %d bytes saved\n",
        static_cast<int16_t>(static_cast<uint16_t>(oldLength - writePosition_)));
}

bool Compactor::seekTo(uint32_t position) {
  return file_.seek(position, SeekOrigin::Start) == static_cast<int64_t>(position);
}

// Reads the body again into the buffer. Without a buffer it only learns
// whether the body lies whole inside the file. False when the file failed;
// the record then stays where it is.
bool Compactor::readBody(uint32_t recordPosition, const RecordHeader& header, uint8_t* buffer,
                         bool& complete) {
  uint32_t bodyStart = recordPosition + RECORD_HEADER_SIZE;
  if (buffer == nullptr) {
    int64_t end = file_.seek(0, SeekOrigin::End);
    if (end < 0) {
      fail("seek", bodyStart);
      stopAt(recordPosition);
      return false;
    }
    complete = static_cast<int64_t>(bodyStart) + header.length <= end;
    return true;
  }
  if (!seekTo(bodyStart)) {
    fail("seek", bodyStart);
    stopAt(recordPosition);
    return false;
  }
  int32_t got = header.length == 0 ? 0 : file_.read(buffer, header.length);
  if (got < 0) {
    fail("read", bodyStart);
    stopAt(recordPosition);
    return false;
  }
  complete = got == static_cast<int32_t>(header.length);
  return true;
}

bool Compactor::moveRecord(const RecordHeader& header, const uint8_t* buffer) {
  return seekTo(writePosition_) && writeRecordHeader(file_, header) &&
         wholeWrite(file_, buffer, header.length);
}

// Front to back is safe: the write position lies in front of the record.
bool Compactor::moveRecordInPieces(uint32_t recordPosition, const RecordHeader& header) {
  if (!seekTo(writePosition_) || !writeRecordHeader(file_, header)) return false;
  std::array<uint8_t, PIECE_SIZE> piece{};
  uint32_t from = recordPosition + RECORD_HEADER_SIZE;
  uint32_t to = writePosition_ + RECORD_HEADER_SIZE;
  for (uint32_t done = 0; done < header.length;) {
    uint32_t n = std::min<uint32_t>(PIECE_SIZE, header.length - done);
    if (!seekTo(from + done) || file_.read(piece.data(), n) != static_cast<int32_t>(n)) return false;
    if (!seekTo(to + done) || !wholeWrite(file_, piece.data(), n)) return false;
    done += n;
  }
  return true;
}

// A failed move may have written over the front of the record's old place;
// the record is still whole in the buffer, so it goes back there.
void Compactor::putBack(uint32_t recordPosition, const RecordHeader& header,
                        const uint8_t* buffer) {
  if (writePosition_ + RECORD_HEADER_SIZE + header.length <= recordPosition) return;
  bool restored = retry("putting back the record", recordPosition, [&] {
    return seekTo(recordPosition) && writeRecordHeader(file_, header) &&
           wholeWrite(file_, buffer, header.length);
  });
  if (!restored) print(sys_, "** the record at %06lx may be damaged **\n", recordPosition);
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

// When the cut fails, the tail behind the write position still holds old
// copies of moved records; it becomes Free records so that no record shows
// twice.
bool Compactor::cutAt(uint32_t position, uint32_t& oldLength) {
  int64_t end = -1;
  if (!retry("finding the end of the file", position,
             [&] { return (end = file_.seek(0, SeekOrigin::End)) >= 0; }))
    return false;
  oldLength = static_cast<uint32_t>(end);
  if (retry("cutting the file", position, [&] { return seekTo(position) && file_.cut(position); }))
    return true;
  fillWithFree(position, oldLength);
  return false;
}

}  // namespace fv
