// The cleaner's work on one database file: check it, list it, compact it.
#pragma once

#include "cli/front_end.h"
#include "common/platform/platform.h"
#include "sweep/sweep_context.h"

namespace fv {

// StopSaid when a stop was asked for while the file was worked on: the
// file is then in a sound state and a line has said which. The match's bare
// name is what the messages print; the file is opened by its path inside
// the folder that was searched.
FileEnd sweepFile(Platform& sys, const SwitchFlags& flags, const MatchInfo& match);

}  // namespace fv
