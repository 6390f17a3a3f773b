#include "cli/front_end.h"

#include <cstring>
#include <string>

#include "common/platform/find_match.h"
#include "common/text/format.h"

namespace fv {
namespace {

constexpr uint8_t NORMAL_FILES = 0;

// Every word goes through parseArgument, which sets the switches' flags
// and says what is wrong with a word; word 1, the only one that can name
// the files, gives the pattern, or none is given.
const char* findPattern(Platform& sys, const ToolFrontEnd& tool, int argc,
                        const char* const* argv) {
  const char* pattern = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (parseArgument(sys, argv[i], i, tool.switches) == ARG_FILE_NAME) pattern = argv[i];
  }
  return pattern;
}

void printUsage(Platform& sys, const ToolFrontEnd& tool) {
  for (const char* line : tool.usage) print(sys, "%s\n", line);
}

// The old tools knew no such switch, so a file could be named --help; the
// word alone is now taken for what every program today means by it.
bool answeredConvention(Platform& sys, const ToolFrontEnd& tool, int argc,
                        const char* const* argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    sys.writeOut(tool.help);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    print(sys, "%s (folvex-tools) %s\n", tool.programName, FV_VERSION);
    return true;
  }
  return false;
}

}  // namespace

int runFrontEnd(Platform& sys, const ToolFrontEnd& tool, int argc, const char* const* argv) {
  if (answeredConvention(sys, tool, argc, argv)) return 0;
  const char* name = findPattern(sys, tool, argc, argv);
  if (name == nullptr) {
    printUsage(sys, tool);
    return 0;
  }
  std::string pattern(name);
  if (tool.defaultExtension != nullptr && pattern.find('.') == std::string::npos)
    pattern += tool.defaultExtension;
  // The old tools kept the name in a buffer of 80 characters; these keep
  // none, and refuse only a name that the system could not open.
  if (pattern.size() > sys.pathLengthMax()) {
    print(sys, "Filename too long.\n");
    return 0;
  }
  // After a stop the search still runs to its end, touching no file, so
  // that it ends and the next search starts afresh.
  MatchInfo match;
  int stop = 0;
  while (findNextMatch(sys, pattern, NORMAL_FILES, match) == 1) {
    if (stop != 0) continue;
    FileEnd end = tool.handleFile(match);
    stop = sys.stopRequested();
    if (stop != 0 && end == FileEnd::Finished) tool.sayStopped(match);
  }
  return stop;
}

}  // namespace fv
