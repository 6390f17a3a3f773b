#include "sweep/write_guard.h"

#include "common/platform/wildcard.h"
#include "common/text/format.h"

namespace fv {

WriteGuard::WriteGuard(Platform& sys, File& database, const std::string& databasePath,
                       const std::string& name)
    : sys_(sys),
      database_(database),
      databasePath_(databasePath),
      path_(journalPathFor(databasePath)),
      journalName_(patternName(path_)),
      name_(name) {}

WriteGuard::~WriteGuard() {
  if (journal_) journal_->close();
}

void WriteGuard::resume(std::unique_ptr<File> journal, const Checkpoint& checkpoint) {
  journal_ = std::move(journal);
  databaseLength_ = checkpoint.databaseLength;
  sequence_ = checkpoint.sequence;
  limit_ = checkpoint.readPosition + checkpoint.savedLength;
}

bool WriteGuard::allow(const MovePoint& at, uint32_t to) {
  if (to <= limit_) return true;
  if (!started() && !start()) return false;
  return checkpoint(at, to > at.readPosition ? to - at.readPosition : 0);
}

// Nothing has been written when the journal is made: a journal that holds
// no whole checkpoint tells the next run that the file is as it was.
bool WriteGuard::start() {
  int64_t length = database_.seek(0, SeekOrigin::End);
  if (length < 0) {
    error_ = database_.lastError();
    print(sys_, "** finding the end of %s failed - error code:%d; left as it was **\n", name_,
          static_cast<int16_t>(error_));
    return false;
  }
  databaseLength_ = static_cast<uint32_t>(length);
  int error = 0;
  journal_ = sys_.createHidden(path_, databasePath_, error);
  if (!journal_) {
    error_ = error;
    print(sys_, "** couldn't make the journal %s - error code:%d; %s left as it was **\n",
          journalName_, static_cast<int16_t>(error), name_);
    return false;
  }
  if (!sys_.syncFolderOf(path_)) {
    journal_.reset();
    sys_.removeFile(path_);
    print(sys_, "** couldn't make the journal %s durable; %s left as it was **\n",
          journalName_, name_);
    return false;
  }
  return true;
}

// The bytes in front of the write position are read back for the
// checkpoint's checksum after the sync that makes them durable.
bool WriteGuard::checkpoint(const MovePoint& at, uint32_t saved) {
  if (sequence_ > 0 && !database_.sync()) {
    journalFailed("syncing the file", database_.lastError());
    return false;
  }
  Checkpoint c{sequence_ + 1, databaseLength_, at.writePosition, at.readPosition, saved,
               at.placedStart, 0};
  if (!checksumPlacedBytes(database_, c, c.placedChecksum)) {
    journalFailed("reading the file", database_.lastError());
    return false;
  }
  if (!writeCheckpoint(*journal_, database_, c) || !journal_->sync()) {
    journalFailed("writing the journal", journal_->lastError());
    return false;
  }
  sequence_ = c.sequence;
  limit_ = at.readPosition + saved;
  return true;
}

bool WriteGuard::finish() {
  if (!database_.sync()) {
    error_ = database_.lastError();
    print(sys_, "** syncing the file failed - error code:%d **\n", static_cast<int16_t>(error_));
    return false;
  }
  if (!started()) return true;
  journal_->close();
  journal_.reset();
  if (!sys_.removeFile(path_) || !sys_.syncFolderOf(path_))
    print(sys_, "** couldn't remove the journal %s; the next run of fvsweep removes it **\n",
          journalName_);
  return true;
}

void WriteGuard::discard() {
  journal_->close();
  journal_.reset();
  if (!sys_.removeFile(path_) || !sys_.syncFolderOf(path_))
    print(sys_, "** couldn't remove the journal %s; the next run of fvsweep removes it **\n",
          journalName_);
}

void WriteGuard::journalFailed(const char* step, int error) {
  error_ = error;
  print(sys_, "** %s failed - error code:%d; compaction stopped **\n", step,
        static_cast<int16_t>(error));
}

}  // namespace fv
