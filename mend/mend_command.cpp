#include "mend/mend_command.h"

#include <array>

#include "cli/front_end.h"
#include "common/text/format.h"
#include "mend/convert_file.h"

namespace fv {
namespace {

// Accepted for the old command lines' sake; they change nothing.
constexpr std::array<SwitchEntry, 5> MEND_SWITCHES{{
    {'x', nullptr, false},
    {'t', nullptr, false},
    {'s', nullptr, false},
    {'d', nullptr, false},
    {'a', nullptr, false},
}};

constexpr std::array<const char*, 5> USAGE{
    "Format is: fvmend <filename>",
    "    <filename> may be a wildcard.",
    "    All ADDRESS and MESSAGE template Folvex files",
    "    selected by <filename> will be converted in place",
    "    into Template Folvex files.",
};

}  // namespace

int runMend(Platform& sys, int argc, const char* const* argv) {
  ToolFrontEnd tool{
      "fvmend",
      MEND_SWITCHES,
      USAGE,
      0,
      nullptr,
      // A stop is taken between files only: a conversion, once begun, ends
      // converted or put back.
      [&](const MatchInfo& match) {
        if (sys.stopRequested() == 0) convertFile(sys, match);
        return FileEnd::Finished;
      },
      [&](const MatchInfo&) { print(sys, "Interrupted; no further files converted.\n"); },
  };
  return runFrontEnd(sys, tool, argc, argv);
}

}  // namespace fv
