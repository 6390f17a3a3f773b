// In-place compaction, done in the same pass as the listing: every record
// that stays is copied down to the write position, and the file is cut
// behind the last one.
//
// Records that stay and follow each other in the file are gathered into a
// run, which is read with one read when a record left out (or the end of
// the walk) ends it. The runs read are held in a batch and go out together
// with one write to where they belong, one behind the other (two when the
// bound of a checkpoint falls inside the batch: the next checkpoint is
// taken between them, at the first record the last one does not cover). A million small
// records then cost a few hundred thousand file operations, not several
// million, and their bytes are copied once.
//
// Records only ever move towards the front, so a copy never overwrites a
// record that has not been read yet. Every write is first made safe by the
// write guard's journal, so that a process killed at any instant, or a
// machine that loses power, leaves a file that the next run finishes.
//
// When a seek, read or write of the copy fails, or the user stops the
// program, moving stops for good: the runs of the batch go back whole to
// their old places if the failed write may have reached them, the gap in
// front of them and any damaged space between them become Free records,
// the records behind stay where they are and the file is not cut. No record
// is lost and the file stays a record stream. When any of those writes
// fails too (a disk that stays full or broken), the file alone would not
// read right: the journal stays, and the next run finishes from it.
//
// Bytes the format says to drop (a record of a kind above 7, a free record
// whose header is no record's, a last body that the end of the file cuts
// short) are looked at before they go: when a chain of plausible records
// lies in them, the file is damaged, not dirty, and moving stops in front
// of them as it does for a failure, so that no record is lost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/format/compaction_journal.h"
#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/platform/platform.h"
#include "sweep/compaction_messages.h"
#include "sweep/write_guard.h"

namespace fv {

// Free records and records of kinds above 7 are left out of the file.
constexpr int16_t COPIED_KIND_MAX = 7;
inline bool staysInFile(int16_t kind) { return kind != Free && kind <= COPIED_KIND_MAX; }

class Compactor {
 public:
  // The batch comes from the platform heap; without it every record moves
  // on its own, through a small buffer piece by piece. The journal goes
  // beside the database's path; name is its bare name, for the messages.
  // The walk's cursor is told whenever the copy step uses the file.
  Compactor(Platform& sys, File& file, RecordCursor& cursor, bool enabled,
            const std::string& path, const std::string& name);
  ~Compactor();
  Compactor(const Compactor&) = delete;
  Compactor& operator=(const Compactor&) = delete;

  // Goes on with a compaction that was stopped, from the checkpoint of its
  // journal; the walk begins at the checkpoint's read position.
  void resume(std::unique_ptr<File> journal, const Checkpoint& checkpoint);

  // The record at the cursor stays.
  void keepRecord();

  // The record at the cursor is left out: the run in front of it moves now,
  // while the file's buffers still hold it.
  void dropRecord();

  // The walk could not go on at this position although the file may hold
  // more: nothing behind it may be cut off.
  void stopAt(uint32_t position);

  // The user asked to stop: the runs held stay where they are and the gap
  // in front of them becomes Free records.
  void interrupt();

  // Moves the last run and cuts the file behind it, and says how that
  // went: compressed, with the bytes cut off, or where and why not. A last
  // record whose body the end of the file cuts short is dropped.
  CompactionOutcome finish();
  CompactionState state() const { return state_; }

 private:
  struct HeldRun {
    uint32_t start = 0;  // its old place
    uint32_t length = 0;
    uint32_t lastSize = 0;  // of its last record
  };

  void moveRun();
  bool readIntoBatch(uint32_t length, uint32_t lastSize);
  // Whole records at the front of the batch, and the size of the last.
  struct BatchPart {
    uint32_t length = 0;
    uint32_t lastSize = 0;
  };

  void writeBatch();
  BatchPart partCovered() const;
  uint32_t recordSizeAt(uint32_t offset) const;
  bool writePart(const BatchPart& part);
  void dropFromBatch(uint32_t length);
  void sendToDisk(uint32_t from, uint32_t length);
  void sendUnsent();
  bool moveInPieces(uint32_t length);
  bool putBackBatch(uint32_t reached);
  void placed(uint32_t length, uint32_t lastSize);
  uint32_t batchStart() const;
  MovePoint at(uint32_t readPosition) const { return {placedStart_, writePosition_, readPosition}; }
  void stopMoving(uint32_t position);
  void stopWithJournal();
  bool guardWrite(uint32_t readPosition, uint32_t to);
  bool seekTo(uint32_t position);
  void fail(const char* operation, uint32_t position);
  // Tries a step that puts things right up to three times, saying each
  // failure: a fault that passes must not cost a record.
  bool retry(const char* step, uint32_t position, const std::function<bool()>& attempt);
  bool fillWithFree(uint32_t from, uint32_t to);
  bool findEnd(uint32_t& end);
  bool cutAt(uint32_t position, uint32_t end);
  bool damagedBehind(int64_t to);
  bool syncAtTheEnd(uint32_t end);
  CompactionOutcome outcome(bool compressed, uint32_t saved) const;
  // Says what the guard could not do; heard() passes its answer on.
  void sayGuardFault();
  bool heard(bool answer);

  Platform& sys_;
  File& file_;
  bool enabled_;
  const std::string& name_;
  WriteGuard guard_;
  bool moving_ = true;
  CompactionState state_ = CompactionState::Moving;
  uint32_t writePosition_ = FIRST_RECORD_OFFSET;
  // Where the record that ends at the write position begins.
  uint32_t placedStart_ = FIRST_RECORD_OFFSET;
  // The error code of the first failure of the file, for the last line.
  int error_ = 0;
  // The batch: runs read but not yet written, the first of them to go to
  // writePosition_.
  uint8_t* batch_ = nullptr;
  uint32_t batchFill_ = 0;
  static constexpr size_t HELD_RUNS_MAX = 1024;
  std::array<HeldRun, HELD_RUNS_MAX> held_{};
  size_t heldCount_ = 0;
  // Written, with no write-back started for them yet.
  uint32_t unsentFrom_ = 0;
  uint32_t unsentLength_ = 0;
  // The run, [runStart_, runEnd_) in the file, empty when they are equal,
  // and where its last record and the one in front of that begin.
  uint32_t runStart_ = FIRST_RECORD_OFFSET;
  uint32_t runEnd_ = FIRST_RECORD_OFFSET;
  uint32_t lastRecord_ = FIRST_RECORD_OFFSET;
  uint32_t previousRecord_ = FIRST_RECORD_OFFSET;
  uint32_t stopPosition_ = 0;
  // Moving stopped in front of damage, which was said where it was found.
  bool damageSaid_ = false;
  RecordCursor& cursor_;
};

}  // namespace fv
