#include "sweep/sweep_command.h"

#include <array>
#include <string>

#include "common/find_match.h"
#include "common/format.h"
#include "sweep/parse_argument.h"
#include "sweep/sweep_file.h"

namespace fv {
namespace {

constexpr size_t FILE_NAME_MAX = 79;
constexpr const char* DEFAULT_EXTENSION = ".FVD";
constexpr uint8_t NORMAL_FILES = 0;

void printUsage(Platform& sys) {
  print(sys, "FVSWEEP.. clean free records from a folvex\n");
  print(sys, "example\n");
  print(sys, "        fvsweep nameaddr.fvd\n");
  print(sys, " will clean your name and address file\n");
  print(sys, " \n");
  print(sys, "        fvsweep *.fvd\n");
  print(sys, " will clean all folvexes in present drive and directory\n");
}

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
  const char* fileName = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (parseArgument(sys, argv[i], i, switches) == ARG_FILE_NAME) fileName = argv[i];
  }
  if (fileName == nullptr) {
    printUsage(sys);
    return 0;
  }
  std::string pattern(fileName);
  if (pattern.size() > FILE_NAME_MAX) {
    print(sys, "Filename too long.\n");
    return 0;
  }
  if (pattern.find('.') == std::string::npos) pattern += DEFAULT_EXTENSION;
  MatchInfo match;
  // After a stop the search still runs to its end, touching no file, so
  // that it ends and the next search starts afresh.
  int stop = 0;
  while (findNextMatch(sys, pattern, NORMAL_FILES, match) == 1) {
    if (stop != 0) continue;
    SweepEnd end = sweepFile(sys, flags, match);
    // A stop asked for while the file's last writes were made waits for
    // them, and is said before another file is touched.
    stop = sys.stopRequested();
    if (end == SweepEnd::Done && stop != 0)
      print(sys, "** Interrupted: %s finished; no further files swept **\n", match.name);
  }
  return stop;
}

}  // namespace fv
