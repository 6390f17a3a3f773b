/*
 * Joins quoted words into one shell command, runs it with both output streams sent to files in the
 * folder, then reads and deletes these.
 */
#include "tests/run_tool.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fv::test {
namespace {

// The command words in front of each program, as the build was told them:
// empty for programs of this machine.
constexpr const char* TOOL_RUNNER = FV_TOOL_RUNNER;

// Inside single quotes the shell expands nothing; a quote in the word closes them, adds an escaped
// one and reopens them, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& folder) {
  std::filesystem::path outFile = folder / ".stdout";
  std::filesystem::path errFile = folder / ".stderr";
  std::ostringstream command;
  // The runner stays unquoted so that the shell splits it into its words.
  command << "cd " << shellQuote(folder.string()) << " && TZ=UTC LC_ALL=C " << TOOL_RUNNER << ' '
          << shellQuote(program);
  for (const std::string& arg : args) command << ' ' << shellQuote(arg);
  command << " >" << shellQuote(outFile.string()) << " 2>" << shellQuote(errFile.string());
  ToolRun run;
  int raw = std::system(command.str().c_str());
  // A shell that did not end by exiting gives -1, which no exit status can equal.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(outFile);
  run.err = slurp(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}

}  // namespace fv::test
