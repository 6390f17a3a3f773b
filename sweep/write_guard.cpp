#include "sweep/write_guard.h"

#include <algorithm>

#include "common/platform/wildcard.h"

namespace fv {

WriteGuard::WriteGuard(Platform& sys, File& database, const std::string& databasePath)
    : sys_(sys),
      database_(database),
      databasePath_(databasePath),
      path_(journalPathFor(databasePath)),
      journalName_(patternName(path_)) {}

WriteGuard::~WriteGuard() {
  if (journal_) journal_->close();
}

void WriteGuard::resume(std::unique_ptr<File> journal, const Checkpoint& checkpoint) {
  journal_ = std::move(journal);
  databaseLength_ = checkpoint.databaseLength;
  sequence_ = checkpoint.sequence;
  limit_ = checkpoint.readPosition + checkpoint.savedLength;
  readPosition_ = checkpoint.readPosition;
}

bool WriteGuard::allow(const MovePoint& at, uint32_t to) {
  if (to <= limit_) return true;
  if (!started() && !start()) return false;
  return checkpoint(at);
}

bool WriteGuard::allowCut(const MovePoint& at) {
  return readPosition_ >= at.readPosition || checkpoint(at);
}

// Nothing has been written when the journal is made: a journal that holds
// no whole checkpoint tells the next run that the file is as it was.
bool WriteGuard::start() {
  int64_t length = database_.seek(0, SeekOrigin::End);
  if (length < 0) return failed(GuardFault::FindingTheEnd, database_.lastError());
  databaseLength_ = static_cast<uint32_t>(length);
  int error = 0;
  journal_ = sys_.createHidden(path_, databasePath_, error);
  if (!journal_) return failed(GuardFault::MakingTheJournal, error);
  if (!sys_.syncFolderOf(path_)) {
    journal_.reset();
    sys_.removeFile(path_);
    return failed(GuardFault::MakingItDurable, 0);
  }
  return true;
}

// Nothing from the read position on has been written yet: the bytes saved
// are the records as they were. They go into the slot of the checkpoint
// before the last, and on their way to the disk, while the database's
// writes are synced: the slot holds no whole checkpoint until its head is
// written, which waits for that sync, so that what the new checkpoint says
// stands in front of the write position is on the disk first. The journal's
// sync then has little more than the head to put out.
bool WriteGuard::checkpoint(const MovePoint& at) {
  uint32_t left = at.readPosition < databaseLength_ ? databaseLength_ - at.readPosition : 0;
  uint32_t saved = std::min(left, JOURNAL_SAVED_MAX);
  Checkpoint c{sequence_ + 1, databaseLength_, at.writePosition, at.readPosition, saved,
               at.placedStart, 0};
  if (!checksumPlacedBytes(database_, c, c.placedChecksum))
    return failed(GuardFault::ReadingTheFile, database_.lastError());
  uint32_t checksum = 0;
  if (!writeSavedBytes(*journal_, database_, c, checksum))
    return failed(GuardFault::WritingTheJournal, journal_->lastError());
  journal_->startWriteBack(savedBytesOffset(c), c.savedLength);
  if (sequence_ > 0 && !database_.sync())
    return failed(GuardFault::SyncingTheFile, database_.lastError());
  if (!writeHead(*journal_, c, checksum) || !journal_->sync())
    return failed(GuardFault::WritingTheJournal, journal_->lastError());
  sequence_ = c.sequence;
  limit_ = at.readPosition + saved;
  readPosition_ = at.readPosition;
  return true;
}

bool WriteGuard::finish() {
  if (!database_.sync()) return failed(GuardFault::FinalSync, database_.lastError());
  if (started()) removeJournal();
  return true;
}

void WriteGuard::discard() { removeJournal(); }

void WriteGuard::removeJournal() {
  journal_->close();
  journal_.reset();
  if (!sys_.removeFile(path_) || !sys_.syncFolderOf(path_)) fault_ = GuardFault::RemovingTheJournal;
}

bool WriteGuard::failed(GuardFault fault, int error) {
  fault_ = fault;
  error_ = error;
  return false;
}

}  // namespace fv
