// The walk over a database file's record stream, from offset 48 to the end:
// the one place that knows where the next record begins and what ended the
// stream, and the one owner of the file's position while it walks. Its
// users get records from it (the header, where the record is, and the body
// on request) and never move the file themselves; whoever else uses the
// file meanwhile says so with fileMoved().
//
// Positions in the format are 32-bit. The cursor counts in 64 bits and is
// given the file's length, so a record whose body runs past the end ends the
// stream instead of wrapping it round to the front.
//
// The cursor steps through the records the file holds in memory without a
// call into the file, and asks the file again only when it has stepped past
// them; it seeks to a record before it reads its header, unless the file is
// there already because the cursor read the body before it to its end.
// Only whole headers are read: the length tells a clean end and a partial
// header apart, since a read comes up short only at the end of the file.
#pragma once

#include <cstdint>
#include <span>

#include "common/format/record.h"
#include "common/platform/platform.h"

namespace fv {

// How long a file is. A file longer than MAX_FILE_POSITION cannot be a
// sound database: its end cannot be reached by 32-bit positions.
struct FileExtent {
  int64_t length = -1;    // when found and within the limit
  bool tooLarge = false;
  int error = 0;          // why the end could not be found
};
FileExtent findExtent(File& file);

enum class StreamStep {
  Record,         // a whole header, whose body lies inside the file
  BodyCutShort,   // a whole header, whose body the end of the file cuts short
  End,            // the last record ended exactly at the end of the file
  PartialHeader,  // 1 to 11 bytes of a header, then the end
  SeekFailed,     // the seek to the next record failed: nothing is known of what lies behind
  ReadFailed,     // the read of its header failed, likewise
};

class RecordCursor {
 public:
  // length: the file's length, found before the walk.
  RecordCursor(File& file, int64_t length, uint32_t start = FIRST_RECORD_OFFSET);

  // Steps to the next record: the first at start, each next one behind the
  // body of the last, from the bytes the file holds in memory when they
  // hold its header and body, or else from the file. After BodyCutShort the
  // stream has ended.
  StreamStep next() {
    if (stepInMemory()) return StreamStep::Record;
    return stepFromFile();
  }

  // Whether the body of the record at hand lies in memory, and there it is.
  bool bodyInMemory() const { return inMemory_; }
  std::span<const uint8_t> body() const { return body_; }
  // Reads the body of the record at hand into `into`, which has room for
  // its length: the count, fewer where the end of the file cuts it short,
  // or -1 when the file failed.
  int32_t readBody(uint8_t* into);
  // The error code of the file's last operation, for the messages.
  int lastError() const { return file_.lastError(); }

  // Someone else used the file: its position and the bytes it held in
  // memory are no longer what the cursor left.
  void fileMoved();

  const RecordHeader& header() const { return header_; }
  // Where the record of the last step begins, or where the stream ended.
  uint32_t position() const { return static_cast<uint32_t>(position_); }
  uint32_t bodyStart() const { return position() + static_cast<uint32_t>(RECORD_HEADER_SIZE); }
  // Where the next step reads: behind the record of the last step.
  int64_t nextPosition() const { return next_; }
  // The length of the file the cursor walks.
  int64_t length() const { return length_; }
  // The bytes of a partial header.
  int partialBytes() const { return partial_; }

 private:
  // Where the file stands, as far as the cursor knows.
  enum class FileAt { Unknown, Body, Next };

  bool reachNext();
  inline bool stepInMemory();
  StreamStep stepFromFile();

  File& file_;
  int64_t length_;
  int64_t position_;
  int64_t next_;
  FileAt at_ = FileAt::Unknown;
  bool inMemory_ = false;
  bool ended_ = false;
  int partial_ = 0;
  RecordHeader header_;
  // What the file held in memory from heldStart_ on, when last asked.
  std::span<const uint8_t> held_;
  int64_t heldStart_ = 0;
  std::span<const uint8_t> body_;
};

// A step to the record at next_ when the bytes held from heldStart_ on hold
// its header and its body: most steps of a walk, and inline, since a walk
// of a million records takes a million of them.
bool RecordCursor::stepInMemory() {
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
  inMemory_ = true;
  at_ = FileAt::Unknown;
  return true;
}

}  // namespace fv
