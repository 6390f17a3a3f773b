// Classification of command-line words, shared by both tools: word 1 is the
// file name or pattern, every later word must be a switch of the tool's own
// table.
#pragma once

#include <span>

#include "common/platform/platform.h"

namespace fv {

// One switch letter and the flag it moves (none for a switch that is
// accepted and changes nothing).
struct SwitchEntry {
  char letter;
  bool* flag;
  bool value;
};

constexpr int ARG_IGNORED = 0;
constexpr int ARG_SWITCH = 1;
constexpr int ARG_FILE_NAME = 2;

// 2 for the file name, 1 for a known switch (its flag set), 0 for word 0 and
// for a word that drew "Invalid parameter" or "Invalid switch".
int parseArgument(Platform& sys, const char* argument, int index,
                  std::span<const SwitchEntry> switches);

}  // namespace fv
