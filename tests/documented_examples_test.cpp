// Every example of the README, the manual pages and the zip's readme runs
// on a fresh copy of samples/ and prints what the document shows.
//
// In the README and the manual pages an example is a block of lines
// "$ command", each followed by its output; in the zip's readme, lines
// "C:\folvex-tools\samples> command" indented by two blanks, as cmd.exe
// shows them. A line "..." in the output stands for any number of lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/external_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

const std::filesystem::path SOURCE(FV_SOURCE_DIR);
constexpr std::string_view CMD_PROMPT = "  C:\\folvex-tools\\samples> ";

struct Step {
  std::string command;
  std::vector<std::string> shown;
};

struct Example {
  std::string where;  // document and line
  bool cmd = false;   // typed at cmd.exe, not at a POSIX shell
  std::vector<Step> steps;
};

std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text a roff line prints, for the escapes the manual pages use.
std::string unescapedRoff(std::string line) {
  for (auto [from, to] : {std::pair{"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""},
                          {"\\e", "\\"}})
    line = replaced(line, from, to);
  return line;
}

// Blocks between the lines open and close; in each, the lines that begin
// with prompt are commands and the others their output.
std::vector<Example> examplesIn(const std::string& document, std::string_view open,
                                std::string_view close, std::string_view prompt, bool roff) {
  std::vector<std::string> lines = linesOf(SOURCE / document);
  std::vector<Example> found;
  bool inBlock = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = roff ? unescapedRoff(lines[i]) : lines[i];
    if (!inBlock) {
      inBlock = lines[i].starts_with(open);
      if (inBlock) found.push_back({document + ":" + std::to_string(i + 1), false, {}});
      continue;
    }
    if (lines[i].starts_with(close)) {
      inBlock = false;
      if (found.back().steps.empty()) found.pop_back();
    } else if (line.starts_with(prompt)) {
      found.back().steps.push_back({line.substr(prompt.size()), {}});
    } else if (!found.back().steps.empty()) {
      found.back().steps.back().shown.push_back(line);
    }
  }
  return found;
}

// In the zip's readme a block is a run of lines indented by two blanks
// that begins with a prompt; the indent is no part of the output.
std::vector<Example> cmdExamples(const std::string& document) {
  std::vector<std::string> lines = linesOf(SOURCE / document);
  std::vector<Example> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(CMD_PROMPT)) continue;
    if (i == 0 || !lines[i - 1].starts_with("  "))
      found.push_back({document + ":" + std::to_string(i + 1), true, {}});
    found.back().steps.push_back({lines[i].substr(CMD_PROMPT.size()), {}});
    for (; i + 1 < lines.size() && lines[i + 1].starts_with("  ") &&
           !lines[i + 1].starts_with(CMD_PROMPT);
         ++i)
      found.back().steps.back().shown.push_back(lines[i + 1].substr(2));
  }
  return found;
}

// Whether the lines printed are the lines shown, "..." standing for any
// run of lines.
bool matches(const std::vector<std::string>& shown, size_t s, const std::vector<std::string>& got,
             size_t g) {
  if (s == shown.size()) return g == got.size();
  if (shown[s] == "...") {
    for (size_t skip = g; skip <= got.size(); ++skip)
      if (matches(shown, s + 1, got, skip)) return true;
    return false;
  }
  return g < got.size() && shown[s] == got[g] && matches(shown, s + 1, got, g + 1);
}

// Lines without their ends, CR LF (CSV's) as LF.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string shellQuoted(const std::string& word) { return "'" + replaced(word, "'", "'\\''") + "'"; }

// A folder with a copy of the samples to work in, and the three programs
// under their own names on the PATH.
class Playground {
 public:
  Playground() {
    std::filesystem::create_directory(work());
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE / "samples"))
      std::filesystem::copy_file(entry.path(), work() / entry.path().filename());
    std::filesystem::create_directory(folder_.path() / "bin");
    for (auto [name, path] : {std::pair{"fvsweep", FVSWEEP_PATH}, {"fvmend", FVMEND_PATH},
                              {"fvexport", FVEXPORT_PATH}}) {
      std::filesystem::path wrapper = folder_.path() / "bin" / name;
      std::ofstream(wrapper) << "#!/bin/sh\nexec " << FV_TOOL_RUNNER << " " << shellQuoted(path)
                             << " \"$@\"\n";
      std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    }
  }

  std::filesystem::path work() const { return folder_.path() / "work"; }

  // What the command line printed, both streams in the order they came.
  std::string runShell(const std::string& command) const {
    std::filesystem::path shown = folder_.path() / "shown";
    std::string line = "cd " + shellQuoted(work().string()) + " && PATH=" +
                       shellQuoted((folder_.path() / "bin").string()) +
                       ":\"$PATH\" TZ=UTC LC_ALL=C sh -c " + shellQuoted(command) + " >" +
                       shellQuoted(shown.string()) + " 2>&1";
    EXPECT_NE(std::system(line.c_str()), -1);
    return slurp(shown);
  }

  // The words as cmd.exe hands them on: split at blanks, the program by
  // its name, a Windows path's backslashes as this system writes them.
  std::string runCmd(const std::string& command) const {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(replaced(word, "\\", "/"));
    std::string program = std::filesystem::path(words.front()).stem().string();
    words.erase(words.begin());
    ToolRun run = runTool(program == "fvsweep"  ? FVSWEEP_PATH
                          : program == "fvmend" ? FVMEND_PATH
                                                : FVEXPORT_PATH,
                          words, work());
    return run.out + run.err;
  }

 private:
  TempFolder folder_;
};

void expectRunsAsShown(const Example& example) {
  Playground playground;
  for (const Step& step : example.steps) {
    std::string got = example.cmd ? playground.runCmd(step.command) : playground.runShell(step.command);
    EXPECT_TRUE(matches(step.shown, 0, splitLines(got), 0))
        << example.where << ": " << step.command << "\nprints:\n" << got;
  }
}

TEST(DocumentedExamples, EachRunsOnTheSamplesAsShown) {
  struct Document {
    std::vector<Example> examples;
    const char* name;
  } documents[] = {
      {examplesIn("README.md", "```", "```", "$ ", false), "README.md"},
      {examplesIn("docs/fvsweep.1", ".EX", ".EE", "$ ", true), "fvsweep.1"},
      {examplesIn("docs/fvmend.1", ".EX", ".EE", "$ ", true), "fvmend.1"},
      {examplesIn("docs/fvexport.1", ".EX", ".EE", "$ ", true), "fvexport.1"},
      {cmdExamples("packaging/README.txt"), "README.txt"},
  };
  bool haveJq = installed("jq");
  for (const Document& document : documents) {
    EXPECT_FALSE(document.examples.empty()) << document.name << " shows no example";
    for (const Example& example : document.examples) {
      bool usesJq = false;
      for (const Step& step : example.steps) usesJq = usesJq || step.command.find("jq ") != std::string::npos;
      if (!usesJq || haveJq) expectRunsAsShown(example);
    }
  }
}

}  // namespace
}  // namespace fv::test
