// What the cleaner's routines share while one file is walked: the switch
// flags, set before the first file and never changed, the header of the
// file at hand, and where the body of the record at hand begins.
#pragma once

#include <cstdint>
#include <span>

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
  // A handler that goes back to the start of the body after a failed read
  // finds it here, without asking the file.
  uint32_t bodyStart = 0;
  // The body of the record at hand, when the file held it in memory: the
  // handlers take it from there and leave the file alone.
  bool bodyHeld = false;
  std::span<const uint8_t> heldBody{};
  // Set when a handler's seek failed: the file is then not where the walk
  // expects the next record.
  bool seekFailed = false;
  // Under -a, the position of the record at hand, which the record's line
  // puts in front of itself so that the two go out in one write; the walk
  // prints it itself when no record follows.
  bool positionPending = false;
  uint32_t position = 0;
};

}  // namespace fv
