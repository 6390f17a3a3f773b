/*
 * Finishes a compaction that left a journal beside the database. resumeCompaction opens the
 * journal, reads its newest checkpoint, checks that it fits the file and puts the saved bytes
 * back. Only then does a cursor start at the checkpoint's read position and moveFrom feed the
 * compactor record by record until finish closes the move. The order matters: up to the restore a
 * refusal leaves the database unwritten, and the restore must come before the cursor reads.
 */
#include "sweep/resume_compaction.h"

#include <memory>
#include <string>

#include "common/format/compaction_journal.h"
#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/platform/wildcard.h"
#include "common/text/format.h"
#include "sweep/compactor.h"
#include "sweep/interruption.h"

namespace fv {
namespace {

// Nothing has been written when the journal is found not to belong.
bool belongsTo(Platform& sys, File& file, const Checkpoint& c, int64_t length,
               const std::string& path, const MatchInfo& match) {
  switch (checkpointFits(file, c, length)) {
    case CheckpointFit::Fits: return true;
    case CheckpointFit::ReadFailed:
      print(sys, "** reading %s failed - error code:%d; left alone **\n", match.name,
            static_cast<int16_t>(file.lastError()));
      return false;
    case CheckpointFit::Foreign:
      print(sys, "** the journal %s does not belong to %s; both left alone **\n",
            patternName(path), match.name);
      return false;
  }
  // A value outside the enumerators counts as not belonging, so nothing is written on its account.
  return false;
}

// The walk of the move alone: nothing is listed or counted.
bool moveFrom(Platform& sys, RecordCursor& cursor, Compactor& compactor) {
  for (;;) {
    // Asked before each step of the cursor, so a stop falls between records and never between
    // reading a header and deciding on its record.
    if (sys.stopRequested() != 0) {
      compactor.interrupt();
      return false;
    }
    switch (cursor.next()) {
      case StreamStep::Record:
      case StreamStep::BodyCutShort: break;
      case StreamStep::End:
      case StreamStep::PartialHeader: return true;
      case StreamStep::SeekFailed:
      // True here means only that the walk is over, not that it went well: the compactor is told
      // where reading failed, and finish then gives the outcome.
      case StreamStep::ReadFailed: compactor.stopAt(cursor.position()); return true;
    }
    if (staysInFile(cursor.header().kind))
      compactor.keepRecord();
    else
      compactor.dropRecord();
  }
}

// A journal without a whole checkpoint was made before anything was
// written: the file is as it was.
Resumption dropEmptyJournal(Platform& sys, std::unique_ptr<File> journal,
                            const std::string& path, const MatchInfo& match) {
  // Closed before it is removed, since Windows may refuse to delete a file that is still open.
  journal->close();
  journal.reset();
  // The removal counts only once the folder is synced too; otherwise a crash could bring the
  // journal back. If either step fails the file is left alone.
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
  std::unique_ptr<File> journal = sys.openOwnFile(path, OpenMode::ReadWrite, error);
  // This test comes first, so a database without a journal passes silently, with or without -c.
  if (error == OpenError::Missing) return Resumption::None;
  // With -c the database may not be written, so an existing journal is only reported, even one
  // that could not be opened.
  if (!flags.compact) {
    print(sys, "** %s has an unfinished compaction; run fvsweep on it without -c to finish it **\n",
          match.name);
    return Resumption::LeftAlone;
  }
  if (error == OpenError::NotOwn) {
    print(sys, "** the journal %s of %s is a link or not a regular file; both left alone **\n",
          patternName(path), match.name);
    return Resumption::LeftAlone;
  }
  if (!journal) {
    print(sys, "** couldn't open the journal %s of %s; left alone **\n", patternName(path),
          match.name);
    return Resumption::LeftAlone;
  }
  Checkpoint checkpoint;
  switch (readNewestCheckpoint(*journal, checkpoint)) {
    case JournalContents::Checkpoint: break;
    case JournalContents::NoCheckpoint:
      return dropEmptyJournal(sys, std::move(journal), path, match);
    case JournalContents::OldFormat:
      print(sys, "** the journal %s of %s was written by fvsweep 1.0; both left alone **\n",
            patternName(path), match.name);
      return Resumption::LeftAlone;
    case JournalContents::ReadFailed:
      print(sys, "** reading the journal %s of %s failed - error code:%d; both left alone **\n",
            patternName(path), match.name, static_cast<int16_t>(journal->lastError()));
      return Resumption::LeftAlone;
  }
  // This one length serves both the check of the checkpoint and the cursor's end.
  int64_t length = file.seek(0, SeekOrigin::End);
  if (!belongsTo(sys, file, checkpoint, length, path, match)) return Resumption::LeftAlone;
  print(sys, "Finishing the interrupted compaction of %s\n", match.name);
  if (!restoreSavedBytes(*journal, file, checkpoint)) {
    print(sys, "** putting back the journal's bytes failed - error code:%d; left alone **\n",
          static_cast<int16_t>(file.lastError()));
    return Resumption::LeftAlone;
  }
  RecordCursor cursor(file, length, checkpoint.readPosition);
  Compactor compactor(sys, file, cursor, true, match.path, match.name);
  // The compactor owns the journal from here on; the local pointer is null and must not be used
  // again.
  compactor.resume(std::move(journal), checkpoint);
  if (!moveFrom(sys, cursor, compactor)) {
    sayInterrupted(sys, match, compactor.state());
    return Resumption::Interrupted;
  }
  // Also reached after a failed read, so the outcome has to be asked before the file is called
  // finished.
  CompactionOutcome outcome = compactor.finish();
  if (outcome.compressed) return Resumption::Finished;
  sayNotCompressed(sys, outcome);
  return Resumption::LeftAlone;
}

}  // namespace fv
