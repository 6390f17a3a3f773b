// The built fvsweep on small database files: standard output, standard
// error (always empty), exit status (always 0) and the file afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "common/format/record.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/sweep_cases.h"

namespace fv::test {
namespace {

FixtureWriter db() { return FixtureWriter(FreeForm, "MY DATA"); }

class SweepFileCase : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepFileCase, PrintsAndLeavesTheFileAsExpected) {
  const SweepCase& c = GetParam();
  TempFolder folder;
  folder.write("DATA.FVD", c.before);
  std::vector<std::string> args{"DATA.FVD"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ToolRun run = runTool(FVSWEEP_PATH, args, folder.path());
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder.read("DATA.FVD"), c.after);
}

// A case is named by its description, its words joined by single
// underscores: "-t adds the stamp" becomes t_adds_the_stamp.
std::string caseName(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name;
  for (const char* ch = info.param.name; *ch; ++ch) {
    if (isalnum(static_cast<unsigned char>(*ch)))
      name += *ch;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepFileCase, ::testing::ValuesIn(sweepCases()), caseName);

TEST(SweepCommandLine, MessagesWithoutAFile) {
  TempFolder folder;
  const std::string usage =
      "FVSWEEP.. clean free records from a folvex\nexample\n        fvsweep nameaddr.fvd\n"
      " will clean your name and address file\n \n        fvsweep *.fvd\n"
      " will clean all folvexes in present drive and directory\n";
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, usage},
      {{"--version"}, "fvsweep (folvex-tools) " FV_VERSION "\n"},
      {{"--help", "--version"}, "Invalid switch --version\n"},
      {{"-s", "data.fvd"}, "Invalid parameter: data.fvd\n"},
      {{"data", "-x", "-", "-S"}, "Invalid switch -x\nInvalid switch -\nInvalid switch -S\n"},
      {{"nothing*.fvd"}, ""},
  };
  for (const auto& c : cases) {
    ToolRun run = runTool(FVSWEEP_PATH, c.args, folder.path());
    EXPECT_EQ(run.out, c.out) << (c.args.empty() ? "(no arguments)" : c.args[0]);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

TEST(SweepCommandLine, DefaultExtensionAndLongSwitchesSelectTheFile) {
  TempFolder folder;
  Bytes withFree = db().record(Free, Bytes(10, 0)).bytes();
  folder.write("DATA.FVD", withFree);
  ToolRun run = runTool(FVSWEEP_PATH, {"data", "-silent", "-sa"}, folder.path());
  EXPECT_EQ(run.out, head("DATA.FVD", "MY DATA", FREE_FORM) + "FREE:0003  id:0000 len:000A\n" +
                         totals(1, 0, 0, 1, 0, 10) + saved(22));
}

// Beside a switch, --help is a pattern as any other word in its place.
TEST(SweepCommandLine, HelpWithASwitchNamesAFile) {
  TempFolder folder;
  folder.write("--help.FVD", db().record(Free, Bytes(10, 0)).bytes());
  ToolRun run = runTool(FVSWEEP_PATH, {"--help", "-s", "-c"}, folder.path());
  EXPECT_EQ(run.out, head("--help.FVD", "MY DATA", FREE_FORM) + "FREE:0003  id:0000 len:000A\n" +
                         totals(1, 0, 0, 1, 0, 10));
}

TEST(SweepCommandLine, RefusedFilesAreReportedAndTheRunGoesOn) {
  TempFolder folder;
  folder.write("A.FVD", {});
  folder.write("B.FVD", db().headerLength(35).bytes());
  folder.write("C.FVD", db().version(6).bytes());
  folder.write("D.FVD", db().bytes());
  folder.write("E.FVD", db().record(Free, {}).bytes());
  std::filesystem::permissions(folder.path() / "E.FVD", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  ToolRun run = runTool(FVSWEEP_PATH, {"*.fvd"}, folder.path());
  EXPECT_EQ(run.out, "A.FVD is not a Folvex file\nB.FVD is not a Folvex file\n"
                     "C.FVD is not a Folvex file\n" +
                         head("D.FVD", "MY DATA", FREE_FORM) + totals(0, 0, 0, 0, 0, 0) +
                         saved(0) + "Couldn't open E.FVD\n");
  // A read-only file is listed when nothing is to be written.
  run = runTool(FVSWEEP_PATH, {"E.FVD", "-c"}, folder.path());
  EXPECT_EQ(run.out, head("E.FVD", "MY DATA", FREE_FORM) + totals(1, 0, 0, 1, 0, 0));
  EXPECT_EQ(folder.read("E.FVD"), db().record(Free, {}).bytes());
}

// The pattern's folder is where the match is opened, while the messages
// print its bare name.
TEST(SweepCommandLine, PatternWithAFolderWorksOnTheFilesInThatFolder) {
  TempFolder folder;
  Bytes inSub = db().record(Free, Bytes(4, 0)).bytes();
  Bytes decoy = FixtureWriter(FreeForm, "DECOY").record(Free, Bytes(8, 0)).bytes();
  folder.write("sub/DATA.FVD", inSub);
  folder.write("DATA.FVD", decoy);
  ToolRun run = runTool(FVSWEEP_PATH, {"sub/*.fvd"}, folder.path());
  EXPECT_EQ(run.out, head("DATA.FVD", "MY DATA", FREE_FORM) + totals(1, 0, 0, 1, 0, 4) + saved(16));
  EXPECT_EQ(folder.read("sub/DATA.FVD"), db().bytes());
  EXPECT_EQ(folder.read("DATA.FVD"), decoy);
}

TEST(SweepCommandLine, CompactingTwiceChangesNothingTheSecondTime) {
  TempFolder folder;
  Bytes messy = db().record(Free, Bytes(30, 0)).record(Base, textBytes("x")).record(9, Bytes(2, 0))
                    .record(Key, textBytes("K")).raw({7, 7}).bytes();
  folder.write("DATA.FVD", messy);
  runTool(FVSWEEP_PATH, {"DATA.FVD"}, folder.path());
  Bytes once = folder.read("DATA.FVD");
  EXPECT_EQ(once, db().record(Base, textBytes("x")).record(Key, textBytes("K")).bytes());
  ToolRun second = runTool(FVSWEEP_PATH, {"DATA.FVD"}, folder.path());
  EXPECT_EQ(folder.read("DATA.FVD"), once);
  EXPECT_EQ(second.out, head("DATA.FVD", "MY DATA", FREE_FORM) + totals(2, 1, 1, 0, 0, 0) + saved(0));
}

// The old tools' 16-bit counters printed a file of 32,768 records or more
// with negative counts; every count is now whole.
TEST(SweepCommandLine, CountsPast16BitsArePrintedWhole) {
  FixtureWriter w(FreeForm, "MANY");
  for (int i = 0; i < 32768; ++i) w.record(Base, {});
  for (int i = 0; i < 40000; ++i) w.record(Free, Bytes(2, 0));
  TempFolder folder;
  folder.write("MANY.FVD", w.bytes());
  ToolRun run = runTool(FVSWEEP_PATH, {"MANY.FVD"}, folder.path());
  EXPECT_EQ(run.out, head("MANY.FVD", "MANY", FREE_FORM) + totals(72768, 32768, 0, 40000, 0, 80000) +
                         saved(40000 * 14));
  EXPECT_EQ(folder.read("MANY.FVD").size(), w.bytes().size() - 40000 * 14);
}

// A name is not kept in a buffer of 80 characters any more: a file deep in
// a folder tree is worked on as one beside the program.
TEST(SweepCommandLine, ALongPathIsWorkedOn) {
  TempFolder folder;
  const std::string path = "backups/1994/floppies/disk-07/" + std::string(60, 'x') + "/ADDRESS.FVD";
  folder.write(path, db().record(Free, Bytes(4, 0)).bytes());
  ToolRun run = runTool(FVSWEEP_PATH, {path}, folder.path());
  EXPECT_EQ(run.out, head("ADDRESS.FVD", "MY DATA", FREE_FORM) + totals(1, 0, 0, 1, 0, 4) + saved(16));
  EXPECT_EQ(folder.read(path), db().bytes());
}

}  // namespace
}  // namespace fv::test
