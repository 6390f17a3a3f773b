// A database whose compaction was stopped holds its records half moved:
// read as it stands, some show twice and some not at all. The exporter
// reads such a file through the journal beside it, as the finished
// compaction will hold it, and writes to neither; a journal it cannot
// trust stops the export of that file.
#pragma once

#include <memory>

#include "common/format/checkpoint_view.h"
#include "common/platform/platform.h"
#include "export/messages.h"

namespace fv {

struct PendingCompaction {
  std::unique_ptr<File> journal;
  std::unique_ptr<CheckpointView> view;
};

// A database opened for reading, and the file to read it through: the
// database itself, or the view through its journal.
struct ReadableDatabase {
  std::unique_ptr<File> file;
  PendingCompaction pending;
  File* source = nullptr;
};

// Opens the database read-only and finds what to read it through, a view
// through a journal said on standard error; false, with the failure said,
// when it cannot be opened or a journal is there that cannot be read or
// does not belong to it.
bool openReadable(Platform& sys, const MatchInfo& match, Messages& messages, ReadableDatabase& db);

}  // namespace fv
