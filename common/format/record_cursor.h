// The walk over a database file's record stream, from offset 48 to the end:
// the one place that knows where the next record begins and what ended the
// stream.
//
// Positions in the format are 32-bit. The cursor counts in 64 bits and is
// given the file's length, so a record whose body runs past the end ends the
// stream instead of wrapping it round to the front.
//
// The cursor seeks to each record before it reads the header, unless its
// user says that the file is already there (it read the body to its end and
// nobody else has used the file since). A walk that needs no more than the
// header and body steps through the records the file holds in memory
// instead, and asks the file again only when it has stepped past them.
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
  ReadFailed,     // a seek or read failed: nothing is known of what lies behind
};

class RecordCursor {
 public:
  // length: the file's length, found before the walk.
  RecordCursor(File& file, int64_t length, uint32_t start = FIRST_RECORD_OFFSET);

  // Reads the header of the next record: the first at start, each next one
  // behind the body of the last. After BodyCutShort the stream has ended.
  StreamStep next();

  // Steps to the next record when its header and its body lie among the
  // bytes the file holds in memory, without a call into the file; false,
  // with nothing changed, when they do not or the stream ends there, which
  // next() then tells. The file stays where it was: after a step in memory
  // the next call of next() seeks.
  bool nextInMemory();
  // The body of the record of the last step in memory.
  std::span<const uint8_t> body() const { return body_; }
  // Someone else used the file: the bytes it held may be gone.
  void forgetMemory() { held_ = {}; }

  // The file is at the start of the next record: the next step need not
  // seek there.
  void fileIsAtNextRecord() { atNext_ = true; }

  const RecordHeader& header() const { return header_; }
  // Where the record of the last step begins, or where the stream ended.
  uint32_t position() const { return static_cast<uint32_t>(position_); }
  uint32_t bodyStart() const { return position() + static_cast<uint32_t>(RECORD_HEADER_SIZE); }
  // Where the next step reads.
  int64_t nextPosition() const { return next_; }
  // The bytes of a partial header.
  int partialBytes() const { return partial_; }

 private:
  File& file_;
  int64_t length_;
  int64_t position_;
  int64_t next_;
  bool atNext_ = false;
  bool ended_ = false;
  int partial_ = 0;
  RecordHeader header_;
  // What the file held in memory from heldStart_ on, when last asked.
  std::span<const uint8_t> held_;
  int64_t heldStart_ = 0;
  std::span<const uint8_t> body_;
};

}  // namespace fv
