// What the cleaner's routines share while one file is walked: the switch
// flags, set before the first file and never changed, the header of the
// file at hand, and the position a record's line is to begin with.
#pragma once

#include <cstdint>

#include "common/format/record.h"
#include "common/platform/platform.h"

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
  // Under -a, the position of the record at hand, which the record's line
  // puts in front of itself so that the two go out in one write; the walk
  // prints it itself when no record follows.
  bool positionPending = false;
  uint32_t position = 0;
};

}  // namespace fv
