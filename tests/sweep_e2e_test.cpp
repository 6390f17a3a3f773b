// The built fvsweep on small database files: standard output, standard
// error (always empty), exit status (always 0) and the file afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/record.h"
#include "tests/fixture_writer.h"
#include "tests/run_tool.h"

namespace fv::test {
namespace {

std::string head(const std::string& file, const std::string& name, const std::string& type) {
  return "Reading....\n \nProcessing Folvex file:" + file + "  Name:" + name + "\nType:" + type +
         "\n";
}

std::string totals(int total, int base, int key, int free, int other, int freeSpace) {
  return "Total Records: " + std::to_string(total) + "  Base: " + std::to_string(base) +
         "  Key: " + std::to_string(key) + "  Free: " + std::to_string(free) +
         "  Other: " + std::to_string(other) + "  Free Space: " + std::to_string(freeSpace) + "\n";
}

std::string saved(int bytes) { return "File compressed: " + std::to_string(bytes) + " bytes saved\n"; }

const std::string FREE_FORM = "FREE FORM FOLVEX";

// 15 March 1990, 14:30:08
constexpr uint16_t DATE_1990_03_15 = (10 << 9) | (3 << 5) | 15;
constexpr uint16_t TIME_14_30_08 = (14 << 11) | (30 << 5) | 4;

struct SweepCase {
  const char* name;
  Bytes before;
  std::vector<std::string> args;  // behind the file name
  std::string out;
  Bytes after;
};

FixtureWriter db(uint16_t type = 100) { return FixtureWriter(type, "MY DATA"); }

std::vector<SweepCase> sweepCases() {
  Bytes base1 = recordBytes({Base, textBytes("first"), 1});
  Bytes key1 = recordBytes({Key, textBytes("FIRST"), 1});
  Bytes free100 = recordBytes({Free, Bytes(100, 0xEE), 9});
  Bytes headerOnly = db().bytes();
  Bytes withFree = db().raw(base1).raw(free100).raw(key1).bytes();
  Bytes compacted = db().raw(base1).raw(key1).bytes();
  Bytes others = db()
                     .record(4, Bytes(2, 4))
                     .record(6, {})
                     .record(7, Bytes(3, 7))
                     .record(0, Bytes(1, 0))
                     .record(-1, Bytes(2, 0xFF))
                     .record(8, Bytes(5, 8))
                     .record(Template, Bytes(4, 5))
                     .bytes();
  Bytes othersKept = db()
                         .record(4, Bytes(2, 4))
                         .record(6, {})
                         .record(7, Bytes(3, 7))
                         .record(0, Bytes(1, 0))
                         .record(-1, Bytes(2, 0xFF))
                         .record(Template, Bytes(4, 5))
                         .bytes();
  Bytes stamped = db().record({Base, Bytes(32, 'x'), 0x12AB, DATE_1990_03_15, TIME_14_30_08}).bytes();

  return {
      {"header record only", headerOnly, {}, head("DATA.FVD", "MY DATA", FREE_FORM) +
           totals(0, 0, 0, 0, 0, 0) + saved(0), headerOnly},
      {"free record removed and the rest moved down", withFree, {"-s"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "BASE:0001  id:0001 len:0005\n" +
           "FREE:0003  id:0009 len:0064\n" + "KEY: 0002  id:0001 len:0005 \"FIRST\"\n" +
           totals(3, 1, 1, 1, 0, 100) + saved(112),
       compacted},
      {"other kinds kept, kind 8 removed", others, {"-s"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "OTHR:0004 id:0000 len:0002\n" +
           "OTHR:0006 id:0000 len:0000\n" + "OTHR:0007 id:0000 len:0003\n" +
           "OTHR:0000 id:0000 len:0001\n" + "OTHR:FFFF id:0000 len:0002\n" +
           "OTHR:0008 id:0000 len:0005\n" + "TEMP:0005  id:0000 len:0004\n" +
           totals(7, 0, 0, 0, 7, 0) + saved(17),
       othersKept},
      {"stray bytes at the end are reported and cut", db().raw(base1).raw({1, 2, 3, 4, 5}).bytes(),
       {}, head("DATA.FVD", "MY DATA", FREE_FORM) + "** WARNING: 5 bytes not read **\n" +
           totals(1, 1, 0, 0, 0, 0) + saved(5),
       db().raw(base1).bytes()},
      {"a body cut short is counted and removed", db().raw(base1).cutShort(Base, 100, 3, 2).bytes(),
       {"-s", "-b"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "BASE:0001  id:0001 len:0005\nfirst\n" +
           "BASE:0001  id:0002 len:0064\n" +
           "** could only read 3 of 64 bytes - error code:0 **\n" + totals(2, 2, 0, 0, 0, 0) +
           saved(15),
       db().raw(base1).bytes()},
      {"a free record cut short adds its whole length", db().cutShort(Free, 500, 10).bytes(), {},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(1, 0, 0, 1, 0, 500) + saved(22),
       headerOnly},
      {"-c lists without changing the file", withFree, {"-c", "-s"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "BASE:0001  id:0001 len:0005\n" +
           "FREE:0003  id:0009 len:0064\n" + "KEY: 0002  id:0001 len:0005 \"FIRST\"\n" +
           totals(3, 1, 1, 1, 0, 100),
       withFree},
      {"-a prints positions and EOF", withFree, {"-s", "-a"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "@000030 BASE:0001  id:0001 len:0005\n" +
           "@000041 FREE:0003  id:0009 len:0064\n" + "@0000B1 KEY: 0002  id:0001 len:0005 \"FIRST\"\n" +
           "@0000C2 EOF\n" + totals(3, 1, 1, 1, 0, 100) + saved(112),
       compacted},
      {"-a without -s prints no positions", headerOnly, {"-a"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(0, 0, 0, 0, 0, 0) + saved(0), headerOnly},
      {"-t adds the stamp to the record line", stamped, {"-s", "-t"},
       head("DATA.FVD", "MY DATA", FREE_FORM) +
           "BASE:0001  id:12AB len:0020 DATE:03/15/90  14:30:08\n" + totals(1, 1, 0, 0, 0, 0) +
           saved(0),
       stamped},
      {"a kept record of length 0 and the records behind it",
       db().raw(free100).record(Base, {}, 3).raw(key1).bytes(), {},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(3, 1, 1, 1, 0, 100) + saved(112),
       db().record(Base, {}, 3).raw(key1).bytes()},
      {"unknown type, 21-character name", FixtureWriter(999, "ABCDEFGHIJKLMNOPQRSTU").bytes(), {},
       head("DATA.FVD", "ABCDEFGHIJKLMNOPQRSTU", "OTHER") + totals(0, 0, 0, 0, 0, 0) + saved(0),
       FixtureWriter(999, "ABCDEFGHIJKLMNOPQRSTU").bytes()},
  };
}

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

INSTANTIATE_TEST_SUITE_P(Cases, SweepFileCase, ::testing::ValuesIn(sweepCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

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
      {{"-s", "data.fvd"}, "Invalid parameter: data.fvd\n"},
      {{"data", "-x", "-", "-S"}, "Invalid switch -x\nInvalid switch -\nInvalid switch -S\n"},
      {{std::string(79, 'a')}, ""},
      {{std::string(80, 'a')}, "Filename too long.\n"},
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
  Bytes decoy = FixtureWriter(100, "DECOY").record(Free, Bytes(8, 0)).bytes();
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

}  // namespace
}  // namespace fv::test
