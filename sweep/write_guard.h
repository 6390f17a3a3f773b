// Makes every write of a compaction safe to be stopped at: before the
// database is written, the journal beside it holds a checkpoint from which
// the next run can finish the job, whatever part of the write got there.
//
// A checkpoint (write position W, read position R, the bytes from R to R+n
// saved) stays good for every write that ends at or before R + n: moving
// records on from it rewrites whatever lies between W and R, and the saved
// bytes put back whatever such a write overwrote behind R. So a new
// checkpoint is needed only when a write would reach past that limit, and
// bytes are saved only while the gap between W and R is smaller than the
// write. With free space spread through a file the gap grows with every
// record dropped, and checkpoints grow rarer the further the walk goes.
//
// Order of durability: the database is synced before a new checkpoint
// takes the place of the last, so that what the new one trusts in front of
// W is on the disk; the journal is synced before the write it allows; the
// folder is synced after the journal is made and after it is removed.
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
  bool checkpoint(const MovePoint& at, uint32_t saved);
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
};

}  // namespace fv
