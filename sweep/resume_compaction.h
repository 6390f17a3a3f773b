// Finishing a compaction that something stopped: a journal beside the
// database says that records were being moved when the program ended, and
// from its newest checkpoint the move is done again to its end before the
// file is looked at.
#pragma once

#include "common/platform/platform.h"
#include "sweep/sweep_context.h"

namespace fv {

enum class Resumption {
  None,         // no journal: nothing was under way
  Finished,     // the compaction has been finished; the file is sound
  LeftAlone,    // the file cannot be worked on now; what was said tells why
  Interrupted,  // the user stopped the program meanwhile; said
};

Resumption resumeCompaction(Platform& sys, const SwitchFlags& flags, File& file,
                            const MatchInfo& match);

}  // namespace fv
