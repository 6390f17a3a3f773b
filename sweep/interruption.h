// The one line with which the cleaner ends a file that the user stopped it
// in: that it was interrupted, and the state the file is in.
#pragma once

#include "common/platform/platform.h"
#include "sweep/compactor.h"

namespace fv {

void sayInterrupted(Platform& sys, const MatchInfo& match, CompactionState state);

}  // namespace fv
