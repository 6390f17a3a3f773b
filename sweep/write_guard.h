// Makes every write of a compaction safe to be stopped at: before the
// database is written, the journal beside it holds a checkpoint from which
// the next run can finish the job, whatever part of the write got there.
//
// A checkpoint (write position W, read position R, the bytes from R to R+n
// saved) stays good for every write that ends at or before R + n: moving
// records on from it rewrites whatever lies between W and R, and the saved
// bytes put back whatever such a write overwrote behind R. Every checkpoint
// saves as many bytes as the journal holds (the end of the file aside), so
// that the epoch it opens lasts as long as the bound allows: the compactor
// writes up to R + n and takes the next checkpoint only for the first record
// that would end behind it, at that record's old place. With free space
// spread through a file the gap between W and R grows with every record
// dropped, and checkpoints grow rarer the further the walk goes.
//
// What a crash leaves after each write, and why the next run finishes it:
// - after a write of records (at W or behind it, ending at or before
//   R + n): every byte from R + n on is as it was, the saved bytes put back
//   [R, R + n), and the records in front of R stand durable in front of W;
// - after the first part of a batch, before the checkpoint behind it: the
//   same, under the last checkpoint, whose bound the part does not pass;
// - after a new checkpoint's saved bytes or a torn head: it goes into the
//   slot of the one before the last, and the last stands whole in the
//   other;
// - after a Free header of the gap: the same as after a write of records, since those land in front of
//   the last checkpoint's bound (a new checkpoint is taken first when they
//   would not);
// - after a put-back of a failed batch: its runs are back as they were,
//   and the Free headers between them lie on records that compaction
//   drops either way;
// - after the cut: the checkpoint in the journal has read the whole file
//   (R at the end), so nothing behind W is needed, and it fits the file cut
//   at W.
//
// Order of durability: the database is synced before a new checkpoint's
// head is written (its saved bytes may go into the older slot meanwhile,
// since that slot holds no whole checkpoint until the head is there), so
// that what the new one trusts in front of W is on the disk; the journal is
// synced before the write it allows; the folder is synced after the journal
// is made and after it is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "common/format/compaction_journal.h"
#include "common/platform/platform.h"

namespace fv {

// Where a compaction stands: the records in front of readPosition stand
// compacted in front of writePosition, the last of them from placedStart
// on (writePosition itself when none stands in front of it but the header
// record).
struct MovePoint {
  uint32_t placedStart = 0;
  uint32_t writePosition = 0;
  uint32_t readPosition = 0;
};

// What the guard could not do, for the compaction to say.
enum class GuardFault {
  None,
  FindingTheEnd,       // of the database, before the journal is made
  MakingTheJournal,
  MakingItDurable,     // the folder of the new journal could not be synced
  SyncingTheFile,      // in front of a new checkpoint
  ReadingTheFile,      // the bytes a checkpoint's checksum covers
  WritingTheJournal,
  FinalSync,           // of the database, before the journal goes
  RemovingTheJournal,  // after the final sync: the file is sound all the same
};

class WriteGuard {
 public:
  WriteGuard(Platform& sys, File& database, const std::string& databasePath);
  ~WriteGuard();
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

  // Takes over the journal of a compaction that was stopped, with the
  // checkpoint it is resumed from.
  void resume(std::unique_ptr<File> journal, const Checkpoint& checkpoint);

  // Whether the journal exists: until it does, nothing has been written.
  bool started() const { return journal_ != nullptr; }
  // Whether a checkpoint was written: until one is, nothing has been
  // written to the database either.
  bool checkpointed() const { return sequence_ > 0; }
  // Removes a journal that holds no checkpoint; the fault is
  // RemovingTheJournal when it stays.
  void discard();

  // Makes a write that ends at `to` safe, with the compaction standing at
  // `at`. False, with the fault, when the journal could not be made or
  // written; the last checkpoint then still stands.
  bool allow(const MovePoint& at, uint32_t to);
  // How far writes may reach without a new checkpoint; 0 before the first.
  uint32_t limit() const { return limit_; }
  // Makes the cut at the write position safe: the checkpoint must say that
  // nothing is left to move, since the cut drops the old places of the
  // records moved since the last one (a compaction resumed from such a
  // checkpoint may find the file cut already). False, with the fault, as
  // allow().
  bool allowCut(const MovePoint& at);

  // The file is sound without the journal: syncs it and removes the
  // journal. False, with the fault FinalSync, when the sync failed; the
  // journal then stays, and the next run finishes from it. A journal that
  // could not be removed after the sync is the fault RemovingTheJournal,
  // left for the next run to remove. A file that was only cut short is
  // synced too.
  bool finish();

  // The fault of the last call, cleared by taking it.
  GuardFault takeFault() { return std::exchange(fault_, GuardFault::None); }
  // The error code of the guard's last failure, 0 when none failed.
  int error() const { return error_; }
  const std::string& journalName() const { return journalName_; }

 private:
  bool start();
  bool checkpoint(const MovePoint& at);
  bool failed(GuardFault fault, int error);
  void removeJournal();

  Platform& sys_;
  File& database_;
  std::string databasePath_;
  std::string path_;
  std::string journalName_;
  GuardFault fault_ = GuardFault::None;
  int error_ = 0;
  std::unique_ptr<File> journal_;
  uint32_t databaseLength_ = 0;
  uint32_t sequence_ = 0;
  // Writes that end at or before it need no new checkpoint.
  uint32_t limit_ = 0;
  // The read position of the last checkpoint.
  uint32_t readPosition_ = 0;
};

}  // namespace fv
