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

// The old tools had no --help; a user who asks for one today also needs to
// hear what they did with a switch they did not know.
constexpr std::string_view HELP =
    "Usage: fvmend NAME\n"
    "Convert name-and-address (type 102) and phone-message (type 101) Folvex\n"
    "databases into user-defined template databases (type 104), in place: each\n"
    "gets one template record appended, the description of its old form, and the\n"
    "new type in its header. Nothing else in the file changes; files of other\n"
    "types are left as they are. If a write fails, the file is put back.\n"
    "NAME is a file name or a pattern (* any characters, ? one, any case), used\n"
    "as typed: it gets no default extension.\n"
    "\n"
    "  -a -d -s -t -x   accepted for old command lines; they change nothing\n"
    "\n"
    "An unknown switch is reported with \"Invalid switch\" and the run goes on\n"
    "without it. There is no switch that only looks: fvsweep NAME -c lists a file\n"
    "and its type without changing it.\n"
    "In a POSIX shell, quote a pattern: fvmend '*.fvd'. The shell would otherwise\n"
    "expand it, and every name behind the first is reported as an\n"
    "\"Invalid parameter\".\n"
    "\n"
    "Every report and every error goes to standard output. The exit status is 0,\n"
    "unless a signal (Ctrl-C, kill) stopped the run between two files.\n"
    "\n"
    "  --help      show this text (as the only argument)\n"
    "  --version   show the version (as the only argument)\n"
    "\n"
    "The manual: man fvmend (docs\\fvmend.txt beside the Windows programs).\n";

}  // namespace

int runMend(Platform& sys, int argc, const char* const* argv) {
  ToolFrontEnd tool{
      "fvmend",
      MEND_SWITCHES,
      USAGE,
      HELP,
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
