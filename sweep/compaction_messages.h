// The lines a compaction says about its journal and about how it ended.
#pragma once

#include <cstdint>
#include <string>

#include "common/platform/platform.h"
#include "sweep/write_guard.h"

namespace fv {

// How a compaction ended, when it did not end compressed.
enum class CompactionState {
  Moving,      // under way, or finished
  Untouched,   // stopped before anything was written: the file is as it was
  Stopped,     // stopped with the gap turned into Free records: sound, no journal
  Pending,     // stopped with the journal kept: the next run finishes the job
};

struct CompactionOutcome {
  bool compressed = false;
  uint32_t savedBytes = 0;
  CompactionState state = CompactionState::Moving;
  // Where moving stopped, and whether a line about damage has said so.
  uint32_t stopPosition = 0;
  bool damageSaid = false;
  // The error code of the first failure, for the line of a kept journal.
  int error = 0;
  std::string journalName;
};

// Nothing for GuardFault::None. name is the database's bare name.
void sayGuardFault(Platform& sys, GuardFault fault, int error, const std::string& name,
                   const std::string& journalName);

// The last line of a compaction that did not end compressed, if any.
void sayNotCompressed(Platform& sys, const CompactionOutcome& outcome);

}  // namespace fv
