#include "common/format/record_cursor.h"

#include <cstring>

namespace fv {

// The file layers refuse positions past MAX_FILE_POSITION, the end of a
// longer file among them; a byte at that position tells such a file from a
// seek that failed.
FileExtent findExtent(File& file) {
  FileExtent extent;
  extent.length = file.seek(0, SeekOrigin::End);
  if (extent.length >= 0) return extent;
  extent.error = file.lastError();
  uint8_t byte = 0;
  extent.tooLarge = file.seek(MAX_FILE_POSITION, SeekOrigin::Start) == MAX_FILE_POSITION &&
                    file.read(&byte, 1) == 1;
  return extent;
}

RecordCursor::RecordCursor(File& file, int64_t length, uint32_t start)
    : file_(file), length_(length), position_(start), next_(start) {}

// Outside the bytes held: the bytes the file holds are asked for once the
// walk has gone through the file, from the next record on: the file is
// taken there first, which for the file buffers costs no call into the
// system.
StreamStep RecordCursor::stepFromFile() {
  if (ended_) return StreamStep::End;
  inMemory_ = false;
  position_ = next_;
  int64_t left = length_ - position_;
  if (left <= 0) return StreamStep::End;
  if (left < static_cast<int64_t>(RECORD_HEADER_SIZE)) {
    partial_ = static_cast<int>(left);
    return StreamStep::PartialHeader;
  }
  if (held_.empty()) {
    if (!reachNext()) return StreamStep::SeekFailed;
    held_ = file_.bytesHeld();
    heldStart_ = position_;
    if (stepInMemory()) return StreamStep::Record;
  }
  held_ = {};
  if (!reachNext()) return StreamStep::SeekFailed;
  at_ = FileAt::Unknown;
  int got = readRecordHeader(file_, header_);
  if (got < 0) return StreamStep::ReadFailed;
  if (got != static_cast<int>(RECORD_HEADER_SIZE)) {
    // The file is shorter than it was when the walk began.
    partial_ = got;
    return got == 0 ? StreamStep::End : StreamStep::PartialHeader;
  }
  at_ = FileAt::Body;
  next_ = position_ + static_cast<int64_t>(RECORD_HEADER_SIZE) + header_.length;
  if (next_ <= length_) return StreamStep::Record;
  ended_ = true;
  return StreamStep::BodyCutShort;
}

bool RecordCursor::reachNext() {
  if (at_ == FileAt::Next) return true;
  if (file_.seek(position_, SeekOrigin::Start) != position_) {
    at_ = FileAt::Unknown;
    return false;
  }
  at_ = FileAt::Next;
  return true;
}

int32_t RecordCursor::readBody(uint8_t* into) {
  uint32_t length = header_.length;
  if (inMemory_) {
    std::memcpy(into, body_.data(), length);
    return static_cast<int32_t>(length);
  }
  if (at_ != FileAt::Body && file_.seek(bodyStart(), SeekOrigin::Start) != bodyStart()) {
    at_ = FileAt::Unknown;
    return -1;
  }
  int32_t got = length == 0 ? 0 : file_.read(into, length);
  at_ = got == static_cast<int32_t>(length) ? FileAt::Next : FileAt::Unknown;
  return got;
}

void RecordCursor::fileMoved() {
  at_ = FileAt::Unknown;
  held_ = {};
}

}  // namespace fv
