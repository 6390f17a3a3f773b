#include "sweep/resume_compaction.h"

#include <memory>
#include <string>

#include "common/compaction_journal.h"
#include "common/format.h"
#include "common/record.h"
#include "common/wildcard.h"
#include "sweep/compactor.h"
#include "sweep/interruption.h"

namespace fv {
namespace {

// A checkpoint belongs to this file when the file still has the length the
// compaction began with, or, for a checkpoint taken when nothing was left
// to move, the length it was cut to.
bool belongsTo(const Checkpoint& c, int64_t length) {
  bool positionsHold = c.writePosition >= FIRST_RECORD_OFFSET && c.writePosition <= c.readPosition;
  bool cutAlready = c.readPosition >= c.databaseLength && length == c.writePosition;
  return positionsHold && (length == c.databaseLength || cutAlready);
}

// The walk of the move alone: nothing is listed or counted.
bool moveFrom(Platform& sys, File& file, uint32_t position, Compactor& compactor) {
  for (;;) {
    if (sys.stopRequested() != 0) {
      compactor.interrupt();
      return false;
    }
    RecordHeader header;
    bool positioned = file.seek(position, SeekOrigin::Start) == position;
    int got = positioned ? readRecordHeader(file, header) : -1;
    if (got != static_cast<int>(RECORD_HEADER_SIZE)) {
      if (got < 0) compactor.stopAt(position);
      return true;
    }
    if (staysInFile(header.kind))
      compactor.keepRecord(position, header);
    else
      compactor.dropRecord();
    position += RECORD_HEADER_SIZE + header.length;
  }
}

// A journal without a whole checkpoint was made before anything was
// written: the file is as it was.
Resumption dropEmptyJournal(Platform& sys, std::unique_ptr<File> journal,
                            const std::string& path, const MatchInfo& match) {
  journal->close();
  journal.reset();
  if (sys.removeFile(path) && sys.syncFolderOf(path)) return Resumption::None;
  print(sys, "** couldn't remove the journal %s of %s; left alone **\n", patternName(path),
        match.name);
  return Resumption::LeftAlone;
}

}  // namespace

Resumption resumeCompaction(Platform& sys, const SwitchFlags& flags, File& file,
                            const MatchInfo& match) {
  std::string path = journalPathFor(match.path);
  OpenError error = OpenError::None;
  std::unique_ptr<File> journal = sys.openFile(path, OpenMode::ReadWrite, error);
  if (error == OpenError::Missing) return Resumption::None;
  if (!flags.compact) {
    print(sys, "** %s has an unfinished compaction; run fvsweep on it without -c to finish it **\n",
          match.name);
    return Resumption::LeftAlone;
  }
  if (!journal) {
    print(sys, "** couldn't open the journal %s of %s; left alone **\n", patternName(path),
          match.name);
    return Resumption::LeftAlone;
  }
  Checkpoint checkpoint;
  if (!readNewestCheckpoint(*journal, checkpoint))
    return dropEmptyJournal(sys, std::move(journal), path, match);
  if (!belongsTo(checkpoint, file.seek(0, SeekOrigin::End))) {
    print(sys, "** the journal %s does not fit %s; both left alone **\n", patternName(path),
          match.name);
    return Resumption::LeftAlone;
  }
  print(sys, "Finishing the interrupted compaction of %s\n", match.name);
  if (!restoreSavedBytes(*journal, file, checkpoint)) {
    print(sys, "** putting back the journal's bytes failed - error code:%d; left alone **\n",
          static_cast<int16_t>(file.lastError()));
    return Resumption::LeftAlone;
  }
  Compactor compactor(sys, file, true, match.path, match.name);
  compactor.resume(std::move(journal), checkpoint);
  if (!moveFrom(sys, file, checkpoint.readPosition, compactor)) {
    sayInterrupted(sys, match, compactor.state());
    return Resumption::Interrupted;
  }
  return compactor.finish() ? Resumption::Finished : Resumption::LeftAlone;
}

}  // namespace fv
