#include "common/format/record_cursor.h"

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

StreamStep RecordCursor::next() {
  if (ended_) return StreamStep::End;
  position_ = next_;
  int64_t left = length_ - position_;
  if (left <= 0) return StreamStep::End;
  if (left < static_cast<int64_t>(RECORD_HEADER_SIZE)) {
    partial_ = static_cast<int>(left);
    return StreamStep::PartialHeader;
  }
  held_ = {};
  bool there = atNext_ || file_.seek(position_, SeekOrigin::Start) == position_;
  atNext_ = false;
  int got = there ? readRecordHeader(file_, header_) : -1;
  if (got < 0) return StreamStep::ReadFailed;
  if (got != static_cast<int>(RECORD_HEADER_SIZE)) {
    // The file is shorter than it was when the walk began.
    partial_ = got;
    return got == 0 ? StreamStep::End : StreamStep::PartialHeader;
  }
  next_ = position_ + static_cast<int64_t>(RECORD_HEADER_SIZE) + header_.length;
  if (next_ <= length_) return StreamStep::Record;
  ended_ = true;
  return StreamStep::BodyCutShort;
}

bool RecordCursor::nextInMemory() {
  if (ended_) return false;
  if (atNext_) {
    held_ = file_.bytesHeld();
    heldStart_ = next_;
  }
  int64_t offset = next_ - heldStart_;
  auto heldLength = static_cast<int64_t>(held_.size());
  if (offset < 0 || offset + static_cast<int64_t>(RECORD_HEADER_SIZE) > heldLength) return false;
  auto at = static_cast<size_t>(offset);
  // Fresh from the system, the bytes are rarely in the cache yet: the lines
  // of the records behind this one are asked for while it is worked on.
  for (size_t ahead = 64; ahead <= 256; ahead += 64) __builtin_prefetch(held_.data() + at + ahead);
  RecordHeader header = decodeRecordHeader(held_.subspan(at).first<RECORD_HEADER_SIZE>());
  int64_t end = next_ + static_cast<int64_t>(RECORD_HEADER_SIZE) + header.length;
  if (end > heldStart_ + heldLength || end > length_) return false;
  header_ = header;
  body_ = held_.subspan(at + RECORD_HEADER_SIZE, header.length);
  position_ = next_;
  next_ = end;
  atNext_ = false;
  return true;
}

}  // namespace fv
