#include "mend/mend_command.h"

#include <array>

#include "common/find_match.h"
#include "common/format.h"
#include "mend/convert_file.h"
#include "sweep/parse_argument.h"

namespace fv {
namespace {

constexpr uint8_t NORMAL_FILES = 0;

// Accepted for the old command lines' sake; they change nothing.
constexpr std::array<SwitchEntry, 5> MEND_SWITCHES{{
    {'x', nullptr, false},
    {'t', nullptr, false},
    {'s', nullptr, false},
    {'d', nullptr, false},
    {'a', nullptr, false},
}};

void printUsage(Platform& sys) {
  print(sys, "Format is: fvmend <filename>\n");
  print(sys, "    <filename> may be a wildcard.\n");
  print(sys, "    All ADDRESS and MESSAGE template Folvex files\n");
  print(sys, "    selected by <filename> will be converted in place\n");
  print(sys, "    into Template Folvex files.\n");
}

}  // namespace

int runMend(Platform& sys, int argc, const char* const* argv) {
  const char* pattern = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (parseArgument(sys, argv[i], i, MEND_SWITCHES) == ARG_FILE_NAME) pattern = argv[i];
  }
  if (pattern == nullptr) {
    printUsage(sys);
    return 0;
  }
  // A stop is taken between files only: a conversion, once begun, ends
  // converted or put back. The matches behind a stop are passed over, so
  // that the search runs to its end and ends.
  MatchInfo match;
  int stop = sys.stopRequested();
  while (findNextMatch(sys, pattern, NORMAL_FILES, match) == 1) {
    if (stop != 0) continue;
    convertFile(sys, match);
    stop = sys.stopRequested();
  }
  if (stop != 0) print(sys, "Interrupted; no further files converted.\n");
  return stop;
}

}  // namespace fv
