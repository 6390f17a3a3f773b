// What both tools do before they touch a file: --help, and the length of
// the name they are given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_command.h"
#include "mend/mend_command.h"
#include "sweep/sweep_command.h"
#include "tests/support/fake_platform.h"

namespace fv::test {
namespace {

using Run = int (*)(Platform&, int, const char* const*);

struct Tool {
  const char* name;
  Run run;
  std::vector<std::string> switchLines;  // what --help must say of each switch
};

const Tool TOOLS[] = {
    {"fvsweep", runSweep,
     {"  -s   list every record", "  -a   with -s:", "  -b   with -s:", "  -d   with -s:",
      "  -t   with -s:", "  -c   only look:"}},
    {"fvmend", runMend, {"  -a -d -s -t -x   accepted for old command lines"}},
};

std::string outputOf(const Tool& tool, std::vector<const char*> args, FakePlatform& sys) {
  args.insert(args.begin(), tool.name);
  tool.run(sys, static_cast<int>(args.size()), args.data());
  return sys.out();
}

// The help says what a newcomer gets wrong first: that an unknown switch
// does not stop the run, and that the shell expands a pattern.
TEST(FrontEnd, HelpNamesEverySwitchWhatAnUnknownOneDoesAndTheQuoting) {
  for (const Tool& tool : TOOLS) {
    FakePlatform sys;
    std::string help = outputOf(tool, {"--help"}, sys);
    EXPECT_TRUE(help.starts_with(std::string("Usage: ") + tool.name + " NAME")) << help;
    for (const std::string& line : tool.switchLines)
      EXPECT_NE(help.find("\n" + line), std::string::npos) << tool.name << ": " << line;
    for (const char* said : {"\"Invalid switch\"", "goes on", "quote a pattern",
                             "\"Invalid parameter\"", "exit status is 0", "--version"})
      EXPECT_NE(help.find(said), std::string::npos) << tool.name << ": " << said;
    EXPECT_NE(help.find(std::string("man ") + tool.name), std::string::npos) << tool.name;
    EXPECT_TRUE(sys.err().empty());
    FakePlatform bare;
    EXPECT_NE(outputOf(tool, {}, bare), help) << tool.name << " without arguments";
  }
}

// The name, with the extension fvsweep adds, may be as long as the system
// takes; only a longer one is refused, by both tools, before any search.
TEST(FrontEnd, OnlyANameLongerThanTheSystemTakesIsTooLong) {
  FakePlatform probe;
  const size_t max = probe.pathLengthMax();
  struct {
    const Tool& tool;
    std::string name;
    bool refused;
  } cases[] = {
      {TOOLS[0], std::string(80, 'a'), false},
      {TOOLS[0], std::string(max - 4, 'a'), false},  // + ".FVD" is max
      {TOOLS[0], std::string(max - 3, 'a'), true},
      {TOOLS[0], std::string(max - 4, 'a') + ".FVD", false},
      {TOOLS[0], std::string(max - 3, 'a') + ".FVD", true},
      {TOOLS[1], std::string(max, 'a'), false},
      {TOOLS[1], std::string(max + 1, 'a'), true},
  };
  for (const auto& c : cases) {
    FakePlatform sys;
    EXPECT_EQ(outputOf(c.tool, {c.name.c_str()}, sys), c.refused ? "Filename too long.\n" : "")
        << c.tool.name << " with " << c.name.size() << " characters";
  }
}

// The exporter draws the line where the others do, and says it its own way.
TEST(FrontEnd, TheExporterRefusesTheSameNames) {
  FakePlatform probe;
  const size_t max = probe.pathLengthMax();
  for (const std::string& name : {std::string(max - 4, 'a'), std::string(max - 3, 'a')}) {
    FakePlatform sys;
    const char* args[] = {"fvexport", name.c_str()};
    EXPECT_EQ(runExport(sys, 2, args).status, 2);
    std::string said = name.size() + 4 > max ? "the name is longer than this system takes (4095 bytes)"
                                             : "no such file";
    EXPECT_EQ(sys.err(), "fvexport: " + name + ": " + said + "\n") << name.size();
  }
}

}  // namespace
}  // namespace fv::test
