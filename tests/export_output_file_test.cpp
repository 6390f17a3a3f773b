// The output file that -o names: written beside it, put in place at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "export/output_file.h"
#include "tests/support/fake_platform.h"

namespace fv::test {
namespace {

// Drives OutputFile over a fake file system and judges it by the files left there and the calls
// counted. Most tests open an output, write through its file(), then either commit, which moves
// the temporary file onto the named path, or let the object go, which must remove the temporary
// file and leave the old output whole. The last two tests need no platform, as they check the
// naming and comparing of paths by spelling alone.
struct OutputFileTest : ::testing::Test {
  FakePlatform sys;

  std::unique_ptr<OutputFile> start(const std::string& path) {
    std::string error;
    std::unique_ptr<OutputFile> out = OutputFile::open(sys, path, error);
    EXPECT_TRUE(out) << error;
    return out;
  }
  static void put(OutputFile& out, const std::string& text) {
    out.file().write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  }
  std::string contents(const std::string& path) const {
    const Bytes& bytes = sys.file(path);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(OutputFileTest, TheExportTakesTheNameOnlyWhenItEnds) {
  sys.addFile("out/x.json", {'o', 'l', 'd'});
  std::unique_ptr<OutputFile> out = start("out/x.json");
  EXPECT_EQ(out->temporaryPath(), "out/.x.json.part");
  put(*out, "{}\n");
  // Read before the commit: the new bytes lie in the temporary file so far, and a reader of the
  // named path still gets the old ones.
  EXPECT_EQ(contents("out/x.json"), "old");
  EXPECT_TRUE(out->commit());
  EXPECT_EQ(contents("out/x.json"), "{}\n");
  EXPECT_FALSE(sys.hasFile("out/.x.json.part"));
  EXPECT_EQ(sys.countOf(FileOp::Sync), 1);
}

TEST_F(OutputFileTest, AnExportNotPutInPlaceLeavesNothingBehind) {
  sys.addFile("x.json", {'o', 'l', 'd'});
  {
    // The inner scope ends the object uncommitted, so the snapshot behind it sees what the
    // destructor left.
    std::unique_ptr<OutputFile> out = start("x.json");
    put(*out, "part");
  }
  EXPECT_EQ(sys.snapshot().size(), 1u);
  EXPECT_EQ(contents("x.json"), "old");
}

TEST_F(OutputFileTest, AFailedSyncOrRenameKeepsWhatWasThere) {
  for (bool syncFails : {true, false}) {
    // Each round has its own platform, so that neither the armed failure nor the files of one
    // reach the other.
    FakePlatform fresh;
    fresh.failNth(syncFails ? FileOp::Sync : FileOp::Rename, 1);
    fresh.addFile("x.csv", {'o', 'l', 'd'});
    std::string error;
    std::unique_ptr<OutputFile> out = OutputFile::open(fresh, "x.csv", error);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->commit()) << syncFails;
    // The object is still alive here, so the failed commit itself has to remove the temporary
    // file, not the destructor.
    EXPECT_EQ(fresh.snapshot().size(), 1u) << syncFails;
    EXPECT_TRUE(fresh.hasFile("x.csv"));
  }
}

// A temporary file a killed run left may belong to a run still going.
TEST_F(OutputFileTest, ATemporaryNameInUseIsPassedBy) {
  sys.addFile(".x.json.part", {'s'});
  std::unique_ptr<OutputFile> out = start("x.json");
  EXPECT_EQ(out->temporaryPath(), ".x.json.part2");
  EXPECT_TRUE(out->commit());
  EXPECT_EQ(contents(".x.json.part"), "s");
}

TEST_F(OutputFileTest, NoTemporaryFileNoOutput) {
  // Takes the names from .x.json.part to .x.json.part16. A seventeenth would be free, so this also
  // pins where open gives up.
  for (int attempt = 1; attempt <= 16; ++attempt) sys.addFile(temporaryPathFor("x.json", attempt), {});
  std::string error;
  EXPECT_EQ(OutputFile::open(sys, "x.json", error), nullptr);
  EXPECT_EQ(error, "no temporary file can be made beside it: error " + std::to_string(EEXIST));
}

// A pipe or a device takes the export as it comes, a failed run's too:
// nothing is made beside it and nothing renamed over it.
TEST_F(OutputFileTest, APipeOrDeviceIsWrittenIntoAndNeverReplaced) {
  for (bool completes : {true, false}) {
    FakePlatform fresh;
    fresh.addDevice("fifo");
    std::string error;
    std::unique_ptr<OutputFile> out = OutputFile::open(fresh, "fifo", error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->temporaryPath(), "");
    put(*out, "{}\n");
    if (completes) {
      EXPECT_TRUE(out->commit());
    }
    // Destroyed before the look, so that cleaning up is tested as well: it must not remove the
    // device or what it took.
    out.reset();
    EXPECT_EQ(fresh.snapshot(), (std::map<std::string, Bytes>{{"fifo", {'{', '}', '\n'}}}));
    EXPECT_EQ(fresh.countOf(FileOp::Sync), 0);
  }
}

TEST(OutputFile, TemporaryNamesSitBesideTheOutput) {
  EXPECT_EQ(temporaryPathFor("x.json", 1), ".x.json.part");
  EXPECT_EQ(temporaryPathFor("x.json", 3), ".x.json.part3");
  EXPECT_EQ(temporaryPathFor("a/b/x.csv", 1), "a/b/.x.csv.part");
  // Either kind of slash ends the folder, and the dot goes before the last part only.
  EXPECT_EQ(temporaryPathFor("C:\\out\\x.csv", 1), "C:\\out\\.x.csv.part");
  EXPECT_EQ(temporaryPathFor("/x", 1), "/.x.part");
}

TEST(OutputFile, PathsAreTheSameBySpelling) {
  struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"A.FVD", "A.FVD", true},
      {"./A.FVD", "A.FVD", true},
      {"x/../A.FVD", "A.FVD", true},
      {"x//A.FVD", "x/A.FVD", true},
      {"x/A.FVD", "A.FVD", false},
      {"A.FVD", "A.FVD.json", false},
  };
  // x/../A.FVD folds to A.FVD and x//A.FVD to x/A.FVD, while a longer name with the same beginning
  // stays another path.
  for (const auto& c : cases) EXPECT_EQ(isSamePath(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace fv::test
