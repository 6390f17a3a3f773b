// In-place compaction, done in the same pass as the listing: every record
// that stays is copied down to the write position, and the file is cut
// behind the last one.
//
// Records only ever move towards the front, so a copy never overwrites a
// record that has not been read yet. When a seek, read or write of the copy
// fails, moving stops for good: the record at hand is put back whole at its
// old place, the gap in front of it becomes Free records, the records behind
// it stay where they are and the file is not cut. No record is lost and the
// file stays a record stream.
#pragma once

#include <cstdint>
#include <functional>

#include "common/platform.h"
#include "common/record.h"

namespace fv {

// Free records and records of kinds above 7 are left out of the file.
bool staysInFile(int16_t kind);

class Compactor {
 public:
  Compactor(Platform& sys, File& file, bool enabled);

  // Copies a record that stays to the write position. Its body is read again
  // from the file; a body cut short by the end of the file drops the record.
  void keepRecord(uint32_t recordPosition, const RecordHeader& header, uint8_t* buffer);

  // The walk could not go on at this position although the file may hold
  // more: nothing behind it may be cut off.
  void stopAt(uint32_t position);

  // Cuts the file behind the last record kept and reports the bytes saved.
  void finish();

 private:
  bool seekTo(uint32_t position);
  bool readBody(uint32_t recordPosition, const RecordHeader& header, uint8_t* buffer,
                bool& complete);
  bool moveRecord(const RecordHeader& header, const uint8_t* buffer);
  bool moveRecordInPieces(uint32_t recordPosition, const RecordHeader& header);
  void putBack(uint32_t recordPosition, const RecordHeader& header, const uint8_t* buffer);
  void fail(const char* operation, uint32_t position);
  // Tries a step that puts things right up to three times, saying each
  // failure: a fault that passes must not cost a record.
  bool retry(const char* step, uint32_t position, const std::function<bool()>& attempt);
  void fillWithFree(uint32_t from, uint32_t to);
  bool cutAt(uint32_t position, uint32_t& oldLength);

  Platform& sys_;
  File& file_;
  bool enabled_;
  bool moving_ = true;
  uint32_t writePosition_ = FIRST_RECORD_OFFSET;
  uint32_t stopPosition_ = 0;
};

}  // namespace fv
