// The cleaner's work on one database file: check it, list it, compact it.
#pragma once

#include "common/platform.h"
#include "sweep/sweep_context.h"

namespace fv {

// 1 when the file was walked to its end, 0 when it could not be opened or
// is not a database file. The match's bare name is what the messages print;
// the file is opened by its path inside the folder that was searched.
int sweepFile(Platform& sys, const SwitchFlags& flags, const MatchInfo& match);

}  // namespace fv
