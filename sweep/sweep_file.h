// The cleaner's work on one database file: check it, list it, compact it.
#pragma once

#include "common/platform.h"
#include "sweep/sweep_context.h"

namespace fv {

// Interrupted when a stop was asked for while the file was worked on: the
// file is then in a sound state and a line has said which. The match's bare
// name is what the messages print; the file is opened by its path inside
// the folder that was searched.
enum class SweepEnd { Done, Interrupted };
SweepEnd sweepFile(Platform& sys, const SwitchFlags& flags, const MatchInfo& match);

}  // namespace fv
