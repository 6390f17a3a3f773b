// The record stream of a damaged file, found again: the walk goes by the
// lengths as the record cursor does; where it meets bytes that are no
// record's, a scan looks forward, offset by offset, for the next chain of
// plausible records and the walk goes on from there. The bytes between are
// a gap. Nothing is written; the input is only read.
//
// How far a record can be trusted: it is sure when it is plausible and
// chained, that is right in front of another plausible record or of the end
// of the file, or in front of a damaged record whose own length leads to
// where the stream goes on. A record right in front of damage is doubtful
// (its own length may be what the damage broke), unless a field-value list
// fills its body exactly. A plausible header whose length runs into the
// next chain the scan found is cut back to it in memory: such a record is
// repaired, and doubtful.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/platform/platform.h"

namespace fv {

enum class FoundBy { Walk, Scan };

struct ScannedRecord {
  uint32_t position = 0;
  RecordHeader header;              // as the file holds it
  uint16_t length = 0;              // of the body taken: a repaired one is shorter
  std::span<const uint8_t> body;    // valid until the next step
  FoundBy found = FoundBy::Walk;    // Scan once the walk has met damage
  bool sure = true;
  bool repaired() const { return length != header.length; }
};

struct ScannedGap {
  uint32_t position = 0;
  uint32_t length = 0;
  // A record whose header still holds and whose body does not fit its
  // kind: the gap is that record, and this its header.
  std::optional<RecordHeader> record;
};

enum class ScanStep { Record, Gap, End, ReadFailed };

class RecordScanner {
 public:
  RecordScanner(File& file, int64_t length, DbType dbType);

  ScanStep next();
  const ScannedRecord& record() const { return record_; }
  const ScannedGap& gap() const { return gap_; }

 private:
  struct Held {
    uint32_t position = 0;
    RecordHeader header;
    std::vector<uint8_t> body;
  };

  ScanStep stepBehindHeld();
  ScanStep damageAt(int64_t position);
  ScanStep damageBehind(StreamStep step);
  bool framesChain(int64_t end, bool& framed);
  ScanStep behindDamagedRecord(int64_t end, int64_t framedEnd);
  ScanStep emit(uint16_t length, bool sure);
  void walkFrom(int64_t position);
  // Copies the record at the cursor, body and all.
  bool take(Held& into);
  bool plausibleAtCursor() const;
  // False only when the file failed.
  bool findChain(int64_t from, int64_t& found);
  bool chainHolds(int64_t position, bool& holds);
  using HeaderRule = bool (*)(const RecordHeader&, int64_t, int64_t);
  bool plausibleRecordAt(int64_t position, RecordHeader& header, bool& plausible, HeaderRule rule);

  File& file_;
  int64_t length_;
  DbType dbType_;
  std::optional<RecordCursor> cursor_;
  FoundBy found_ = FoundBy::Walk;
  bool holding_ = false;
  Held held_;
  Held next_;
  ScannedRecord record_;
  std::vector<uint8_t> scratch_;
  ScannedGap gap_;
  std::optional<ScannedGap> pendingGap_;
  bool ended_ = false;
};

}  // namespace fv
