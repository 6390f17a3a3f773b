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

// The file to read the database through: the database itself, or the
// view through its journal, said on standard error. Null, with the
// failure said, when a journal is there but cannot be read or does not
// belong to the database.
File* readableDatabase(Platform& sys, File& database, const MatchInfo& match,
                       Messages& messages, PendingCompaction& pending);

}  // namespace fv
