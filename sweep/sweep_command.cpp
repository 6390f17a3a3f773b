#include "sweep/sweep_command.h"

#include <array>

#include "cli/front_end.h"
#include "common/text/format.h"
#include "sweep/sweep_file.h"

namespace fv {
namespace {

constexpr size_t FILE_NAME_MAX = 79;
constexpr const char* DEFAULT_EXTENSION = ".FVD";

constexpr std::array<const char*, 7> USAGE{
    "FVSWEEP.. clean free records from a folvex",
    "example",
    "        fvsweep nameaddr.fvd",
    " will clean your name and address file",
    " ",
    "        fvsweep *.fvd",
    " will clean all folvexes in present drive and directory",
};

}  // namespace

int runSweep(Platform& sys, int argc, const char* const* argv) {
  SwitchFlags flags;
  const std::array<SwitchEntry, 6> switches{{
      {'a', &flags.showPositions, true},
      {'b', &flags.dumpBaseData, true},
      {'c', &flags.compact, false},
      {'d', &flags.dumpTemplates, true},
      {'s', &flags.quiet, false},
      {'t', &flags.showStamps, true},
  }};
  ToolFrontEnd tool{
      "fvsweep",
      switches,
      USAGE,
      FILE_NAME_MAX,
      DEFAULT_EXTENSION,
      [&](const MatchInfo& match) { return sweepFile(sys, flags, match); },
      // A stop asked for while the file's last writes were made waits for
      // them, and is said before another file is touched.
      [&](const MatchInfo& match) {
        print(sys, "** Interrupted: %s finished; no further files swept **\n", match.name);
      },
  };
  return runFrontEnd(sys, tool, argc, argv);
}

}  // namespace fv
