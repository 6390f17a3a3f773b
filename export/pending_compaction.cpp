/*
 * Opens a database for reading and picks the file its records are read from. Without a journal
 * beside it, or with one that holds no checkpoint, that is the database itself; with a checkpoint
 * that fits, it is a view over database and journal. A null source means the file is refused, and
 * the failure has then been said already. The source is a bare pointer into what the
 * ReadableDatabase owns, so that struct must outlive every read through it.
 */
#include "export/pending_compaction.h"

#include <string>

#include "common/format/compaction_journal.h"
#include "common/format/record_cursor.h"
#include "common/platform/wildcard.h"

namespace fv {
namespace {

// Returns null so that a caller can report and refuse in one return statement; fail() also sets
// the exit status to 2.
File* refuse(Messages& messages, const MatchInfo& match, const std::string& text) {
  messages.fail(match.name, text + "; not exported, and both files left as they are");
  return nullptr;
}

File* throughCheckpoint(Platform& sys, File& database, const MatchInfo& match, Messages& messages,
                        PendingCompaction& pending, const std::string& journal) {
  Checkpoint checkpoint;
  switch (readNewestCheckpoint(*pending.journal, checkpoint)) {
    case JournalContents::Checkpoint: break;
    case JournalContents::NoCheckpoint:
      // A warning, not a failure: the file is still exported and the exit status stays as it was.
      messages.warn(match.name, "the journal " + journal +
                                    " holds no checkpoint: the compaction wrote nothing, and "
                                    "the file is read as it stands");
      return &database;
    case JournalContents::OldFormat:
      return refuse(messages, match,
                    "the journal " + journal +
                        " of an unfinished compaction was written by fvsweep 1.0; finish it "
                        "with fvsweep 1.0 first");
    case JournalContents::ReadFailed:
      return refuse(messages, match,
                    "reading the journal " + journal + " of an unfinished compaction failed: " +
                        sys.errorText(pending.journal->lastError()));
  }
  // A file whose end cannot be found is refused as it stands.
  FileExtent extent = findExtent(database);
  // Nothing is said here, and openReadable still returns true with the database as its source.
  if (extent.length < 0) return &database;
  // The fit is checked before the view is made, so that records are never read through another
  // database's journal.
  switch (checkpointFits(database, checkpoint, extent.length)) {
    case CheckpointFit::Fits: break;
    case CheckpointFit::ReadFailed:
      return refuse(messages, match,
                    "reading it failed: " + sys.errorText(database.lastError()));
    case CheckpointFit::Foreign:
      return refuse(messages, match,
                    "the journal " + journal +
                        " of an unfinished compaction does not belong to it (fvsweep leaves "
                        "both alone too)");
  }
  pending.view = std::make_unique<CheckpointView>(database, *pending.journal, checkpoint);
  messages.warn(match.name, "an unfinished compaction: read through its journal " + journal +
                                " as fvsweep will finish it, the offsets as they will be");
  // The view stays owned by pending; the caller only borrows it.
  return pending.view.get();
}

File* readableDatabase(Platform& sys, File& database, const MatchInfo& match,
                       Messages& messages, PendingCompaction& pending) {
  std::string path = journalPathFor(match.path);
  std::string journal = std::string(patternName(path));
  OpenError error = OpenError::None;
  pending.journal = sys.openOwnFile(path, OpenMode::ReadOnly, error);
  switch (error) {
    case OpenError::None: return throughCheckpoint(sys, database, match, messages, pending, journal);
    // The ordinary case: no compaction is pending, so the database is read directly and nothing is
    // said.
    case OpenError::Missing: return &database;
    case OpenError::NotOwn:
      return refuse(messages, match,
                    "the journal " + journal +
                        " of an unfinished compaction is a link or not a regular file");
    case OpenError::Refused:
    case OpenError::InUse: break;
  }
  return refuse(messages, match,
                "the journal " + journal + " of an unfinished compaction cannot be opened");
}

}  // namespace

bool openReadable(Platform& sys, const MatchInfo& match, Messages& messages, ReadableDatabase& db) {
  OpenError error = OpenError::None;
  db.file = sys.openFile(match.path, OpenMode::ReadOnly, error);
  if (!db.file) {
    messages.fail(match.name, error == OpenError::InUse ? "in use by another program"
                                                        : "cannot be opened");
    return false;
  }
  // The file must be in db before this call, since source may end up pointing at it.
  db.source = readableDatabase(sys, *db.file, match, messages, db.pending);
  return db.source != nullptr;
}

}  // namespace fv
