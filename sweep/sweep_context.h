// What the cleaner's routines share while one file is walked: the switch
// flags, set before the first file and never changed, and the header of the
// file at hand.
#pragma once

#include "common/platform.h"
#include "common/record.h"

namespace fv {

struct SwitchFlags {
  bool showPositions = false;  // -a
  bool dumpBaseData = false;   // -b
  bool compact = true;         // -c clears it
  bool dumpTemplates = false;  // -d
  bool quiet = true;           // -s clears it
  bool showStamps = false;     // -t
};

struct SweepContext {
  Platform& sys;
  const SwitchFlags& flags;
  FileHeader fileHeader;
};

}  // namespace fv
