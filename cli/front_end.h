// What both tools do with their command line: classify the words, print the
// usage when no name is given, then hand each file the pattern matches to
// the tool's routine, in the order of the search. A tool describes itself
// by a small table.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "cli/parse_argument.h"
#include "common/platform/platform.h"

namespace fv {

// How a tool's routine left its file: finished (converted, compacted,
// refused), or stopped by a signal, which it has said in its own words.
enum class FileEnd { Finished, StopSaid };

struct ToolFrontEnd {
  const char* programName;  // as --version says it
  std::span<const SwitchEntry> switches;
  std::span<const char* const> usage;  // lines printed when no name is given
  std::string_view help;               // what --help prints, line ends included
  const char* defaultExtension = nullptr;  // given to a name without a '.'
  std::function<FileEnd(const MatchInfo&)> handleFile;
  // Said when a stop came while a file was finished or between files; no
  // further file is handed on.
  std::function<void(const MatchInfo&)> sayStopped;
};

// --help or --version as the only argument prints the help or the version
// and touches no file; everywhere else they are words like any other. A
// name longer than the system takes is refused with "Filename too long.".
// The signal that stopped the run, or 0. A signal that comes after the
// run's last look is not taken: the work is done by then.
int runFrontEnd(Platform& sys, const ToolFrontEnd& tool, int argc, const char* const* argv);

}  // namespace fv
