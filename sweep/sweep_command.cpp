/*
 * Describes the fvsweep command and hands it to the shared front end. Each switch is tied to a
 * field of one local SwitchFlags, and the first callback passes that same object to sweepFile, so
 * the sweep sees what the switches set. The second callback only reports a stop that came while a
 * file was being finished. The front end's result is returned as it is.
 */
#include "sweep/sweep_command.h"

#include <array>

#include "cli/front_end.h"
#include "common/text/format.h"
#include "sweep/sweep_file.h"

namespace fv {
namespace {

// Added to a name without a '.', so "nameaddr" becomes "nameaddr.FVD".
constexpr const char* DEFAULT_EXTENSION = ".FVD";

// The size must match the number of lines: with fewer strings the array would end in null
// pointers. The lines carry no line ends of their own.
constexpr std::array<const char*, 7> USAGE{
    "FVSWEEP.. clean free records from a folvex",
    "example",
    "        fvsweep nameaddr.fvd",
    " will clean your name and address file",
    " ",
    "        fvsweep *.fvd",
    " will clean all folvexes in present drive and directory",
};

// The old tools had no --help; a user who asks for one today also needs to
// hear what they did with a switch they did not know.
constexpr std::string_view HELP =
    "Usage: fvsweep NAME [-a] [-b] [-c] [-d] [-s] [-t]\n"
    "List the records of Folvex database files and compact each file in place:\n"
    "the free space that deleted records left is squeezed out, every record that\n"
    "stays keeps its bytes and its order, and the file is cut short.\n"
    "NAME is a file name or a pattern (* any characters, ? one, any case); a name\n"
    "without a '.' gets .FVD. The switches follow NAME.\n"
    "\n"
    "  -s   list every record (without it, only each file's header lines and totals)\n"
    "  -a   with -s: each record's file position, and EOF at the end\n"
    "  -b   with -s: the contents of data records\n"
    "  -d   with -s: the template definitions\n"
    "  -t   with -s: each record's date and time stamp\n"
    "  -c   only look: the files are opened for reading and left as they are\n"
    "\n"
    "A switch is one letter; the letters behind it are ignored (-silent is -s).\n"
    "An unknown switch (-n, --dry-run) is reported with \"Invalid switch\" and the\n"
    "run goes on without it: the file is still compacted. Only -c only looks.\n"
    "In a POSIX shell, quote a pattern: fvsweep '*.fvd' -s -c. The shell would\n"
    "otherwise expand it, and every name behind the first is reported as an\n"
    "\"Invalid parameter\".\n"
    "\n"
    "Every report and every error goes to standard output. The exit status is 0,\n"
    "unless a signal (Ctrl-C, kill) stopped the run: the file is then left sound.\n"
    "\n"
    "  --help      show this text (as the only argument)\n"
    "  --version   show the version (as the only argument)\n"
    "\n"
    "The manual: man fvsweep (docs\\fvsweep.txt beside the Windows programs).\n";

}  // namespace

int runSweep(Platform& sys, int argc, const char* const* argv) {
  SwitchFlags flags;
  // The last value is what the switch puts into its flag. -c and -s carry false because their
  // flags say the opposite of the switch: -c turns compact off and -s turns quiet off.
  const std::array<SwitchEntry, 6> switches{{
      {'a', &flags.showPositions, true},
      {'b', &flags.dumpBaseData, true},
      {'c', &flags.compact, false},
      {'d', &flags.dumpTemplates, true},
      {'s', &flags.quiet, false},
      {'t', &flags.showStamps, true},
  }};
  // The callbacks capture by reference and the switch table points into flags, all on this stack
  // frame, so nothing in tool may be used after runSweep returns.
  ToolFrontEnd tool{
      "fvsweep",
      switches,
      USAGE,
      HELP,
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
