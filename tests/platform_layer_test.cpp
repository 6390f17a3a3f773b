// The host platform layer, POSIX or Win32, on real files: the same cases
// for either, so that the tools above it behave alike on both.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/find_match.h"
#include "common/platform/platform.h"
#include "tests/support/name_matching_cases.h"
#include "tests/support/open_file.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

// Attribute bits in their DOS values. Matches carry them on both hosts, so the POSIX layer has to
// derive them from what its file system knows.
constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

// GoogleTest builds a new fixture for each test, so no test sees files left in the folder by
// another.
class PlatformLayerTest : public ::testing::Test {
 protected:
  // The path of a file of the folder, as the platform is handed it.
  std::string pathOf(const std::string& name) const { return (folder.path() / name).string(); }

  std::unique_ptr<File> openFile(const std::string& name, const Bytes& bytes, OpenMode mode) {
    folder.write(name, bytes);
    // The qualified name is needed: inside the class, plain openFile finds this member, which
    // hides the function of the namespace.
    return fv::test::openFile(sys, pathOf(name), mode);
  }

  std::vector<MatchInfo> search(const std::string& pattern) {
    std::vector<MatchInfo> matches;
    // One MatchInfo goes into all calls of a search and is overwritten by the next match, so it
    // lives outside the loop and is copied into the list. Any result but 1 ends the loop.
    MatchInfo match;
    while (findNextMatch(sys, pathOf(pattern), 0, match) == 1) matches.push_back(match);
    return matches;
  }

  Platform& sys = hostPlatform();
  TempFolder folder;
};

// Each byte equals its offset, so the bytes read or left in a file show directly where they came
// from.
const Bytes TEN = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST_F(PlatformLayerTest, MissingFileDoesNotOpen) {
  EXPECT_EQ(fv::test::openFile(sys, pathOf("NONE.FVD"), OpenMode::ReadOnly), nullptr);
  // Opening for writing must not create the file either.
  EXPECT_EQ(fv::test::openFile(sys, pathOf("NONE.FVD"), OpenMode::ReadWrite), nullptr);
}

TEST_F(PlatformLayerTest, ReadsGiveTheCountAndZeroAtTheEnd) {
  auto file = openFile("R.FVD", TEN, OpenMode::ReadOnly);
  ASSERT_NE(file, nullptr);
  uint8_t buffer[16] = {};
  EXPECT_EQ(file->read(buffer, 4), 4);
  EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(TEN.begin(), TEN.begin() + 4));
  EXPECT_EQ(file->read(buffer, 16), 6);  // short at the end: no error
  EXPECT_EQ(file->lastError(), 0);
  EXPECT_EQ(Bytes(buffer, buffer + 6), Bytes(TEN.begin() + 4, TEN.end()));
  // At the end a read gives 0 with no error set; lastError is what tells this apart from a failed
  // read, so callers may have to look at both.
  EXPECT_EQ(file->read(buffer, 16), 0);
  EXPECT_EQ(file->lastError(), 0);
  EXPECT_TRUE(file->close());
}

TEST_F(PlatformLayerTest, SeeksFromEveryOriginWithin32Bits) {
  auto file = openFile("S.FVD", TEN, OpenMode::ReadOnly);
  ASSERT_NE(file, nullptr);
  struct {
    int64_t offset;
    SeekOrigin origin;
    int64_t result;  // -1: refused, the position left as it was
  } steps[] = {
      {3, SeekOrigin::Start, 3},     {2, SeekOrigin::Current, 5},
      {-1, SeekOrigin::End, 9},      {-10, SeekOrigin::Current, -1},
      {-1, SeekOrigin::Start, -1},   {0x100000000, SeekOrigin::Start, -1},
      {0xFFFFFFFF, SeekOrigin::Start, 0xFFFFFFFF}, {5, SeekOrigin::End, 15},
  };
  // The steps build on each other. From 3, two forward give 5; one before the end of ten bytes
  // gives 9; ten back from there would be -1 and is refused, which leaves 9 for the steps after
  // it.
  int64_t position = 0;
  for (const auto& step : steps) {
    EXPECT_EQ(file->seek(step.offset, step.origin), step.result) << step.offset;
    if (step.result < 0) {
      EXPECT_NE(file->lastError(), 0) << step.offset;
      // A seek of 0 from the current position moves nothing and reports where the file stands,
      // which proves that the refused seek left it alone.
      EXPECT_EQ(file->seek(0, SeekOrigin::Current), position) << step.offset;
    } else {
      // A seek that succeeds also clears the error of a refused one: the step to 0xFFFFFFFF
      // follows three refusals and must find 0 here.
      EXPECT_EQ(file->lastError(), 0) << step.offset;
      position = step.result;
    }
  }
  uint8_t byte = 0;
  // The last step left the position at 15 in a file of ten bytes. Seeking there is allowed, and
  // reading there counts as the end, not as an error.
  EXPECT_EQ(file->read(&byte, 1), 0);  // past the end
  EXPECT_EQ(file->lastError(), 0);
}

TEST_F(PlatformLayerTest, WritesInPlacePastTheEndAndNeverShorten) {
  auto file = openFile("W.FVD", TEN, OpenMode::ReadWrite);
  ASSERT_NE(file, nullptr);
  const uint8_t data[] = {0xAA, 0xBB};
  ASSERT_EQ(file->seek(2, SeekOrigin::Start), 2);
  EXPECT_EQ(file->write(data, 2), 2);
  EXPECT_EQ(file->write(data, 0), 0);
  // The two bytes written at 2 moved the position to 4, and the empty write after them did not
  // move it.
  EXPECT_EQ(file->seek(0, SeekOrigin::Current), 4);
  // Two bytes past the end of ten is 12. The write there makes the file 13 bytes long, and the gap
  // at 10 and 11 reads as zeros.
  ASSERT_EQ(file->seek(2, SeekOrigin::End), 12);
  EXPECT_EQ(file->write(data, 1), 1);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(folder.read("W.FVD"), (Bytes{0, 1, 0xAA, 0xBB, 4, 5, 6, 7, 8, 9, 0, 0, 0xAA}));
}

TEST_F(PlatformLayerTest, CutShortensAndKeepsThePosition) {
  auto file = openFile("C.FVD", TEN, OpenMode::ReadWrite);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->seek(7, SeekOrigin::Start), 7);
  EXPECT_TRUE(file->cut(4));
  EXPECT_EQ(file->lastError(), 0);
  // The position stays at 7 although the file now ends at 4, so code that goes on writing after a
  // cut has to seek first or it leaves a gap.
  EXPECT_EQ(file->seek(0, SeekOrigin::Current), 7);
  EXPECT_EQ(file->seek(0, SeekOrigin::End), 4);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(folder.read("C.FVD"), Bytes(TEN.begin(), TEN.begin() + 4));
}

TEST_F(PlatformLayerTest, FileOpenedForReadingRefusesChanges) {
  auto file = openFile("RO.FVD", TEN, OpenMode::ReadOnly);
  ASSERT_NE(file, nullptr);
  const uint8_t data[] = {0xAA};
  EXPECT_EQ(file->write(data, 1), -1);
  EXPECT_NE(file->lastError(), 0);
  EXPECT_FALSE(file->cut(2));
  EXPECT_NE(file->lastError(), 0);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(folder.read("RO.FVD"), TEN);
}

// A file the tools made beside a user's file opens only as itself: no
// link leads anywhere else, whoever made it.
TEST_F(PlatformLayerTest, OwnFileOpensOnlyAsARegularFileOfOneName) {
  folder.write("OWN", TEN);
  folder.write("OTHER", TEN);
  OpenError error = OpenError::None;
  // The returned file is a temporary that is destroyed at the end of this statement, so it is not
  // held open during the later steps.
  EXPECT_NE(sys.openOwnFile(pathOf("OWN"), OpenMode::ReadWrite, error), nullptr);
  EXPECT_EQ(error, OpenError::None);
  EXPECT_EQ(sys.openOwnFile(pathOf("NONE"), OpenMode::ReadWrite, error), nullptr);
  EXPECT_EQ(error, OpenError::Missing);
  std::filesystem::create_directory(folder.path() / "FOLDER");
  EXPECT_EQ(sys.openOwnFile(pathOf("FOLDER"), OpenMode::ReadWrite, error), nullptr);
  // The kind of error for a folder is left open; what matters is that the call fails and says so.
  EXPECT_NE(error, OpenError::None);
  std::error_code made;
  // With an error_code the call reports failure instead of throwing, so a file system without hard
  // links skips the check below. A hard link looks like a regular file and gives itself away only
  // by the count of its names.
  std::filesystem::create_hard_link(folder.path() / "OTHER", folder.path() / "SECOND", made);
  if (!made) {
    EXPECT_EQ(sys.openOwnFile(pathOf("SECOND"), OpenMode::ReadWrite, error), nullptr);
    EXPECT_EQ(error, OpenError::NotOwn);
  }
  // One link leads to a file and one to nothing. The dangling one must give NotOwn, not Missing,
  // or a caller could take the name for free.
  for (const char* target : {"OTHER", "NONE"}) {
    // Removes the link and not its target; in the first round there is nothing to remove, which is
    // no error.
    std::filesystem::remove(folder.path() / "LINK");
    std::filesystem::create_symlink(target, folder.path() / "LINK", made);
    if (made) continue;  // a system that lets no user here make links
    for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
      EXPECT_EQ(sys.openOwnFile(pathOf("LINK"), mode, error), nullptr) << target;
      EXPECT_EQ(error, OpenError::NotOwn) << target;
    }
  }
  EXPECT_EQ(folder.read("OTHER"), TEN);
}

// A reader of a journal can open it without the right to change it.
TEST_F(PlatformLayerTest, OwnFileOpensForReadingAlone) {
  folder.write("OWN", TEN);
  OpenError error = OpenError::None;
  // The caller asks for reading alone, and the handle has to keep to that: the write below must
  // come back with -1.
  std::unique_ptr<File> file = sys.openOwnFile(pathOf("OWN"), OpenMode::ReadOnly, error);
  ASSERT_NE(file, nullptr);
  std::array<uint8_t, 10> read{};
  EXPECT_TRUE(readExactly(*file, read.data(), 10));
  EXPECT_EQ(Bytes(read.begin(), read.end()), TEN);
  EXPECT_EQ(file->seek(0, SeekOrigin::Start), 0);
  EXPECT_EQ(file->write(read.data(), 1), -1);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(folder.read("OWN"), TEN);
}

// The journal and the exporter's temporary output are made new, never
// through a link that someone left at their name, dangling or not.
TEST_F(PlatformLayerTest, NewFilesAreNeverMadeThroughALink) {
  folder.write("MODEL", TEN);
  folder.write("TARGET", TEN);
  for (const char* target : {"TARGET", "ABSENT"}) {
    std::filesystem::remove(folder.path() / "LINK");
    std::error_code made;
    std::filesystem::create_symlink(target, folder.path() / "LINK", made);
    if (made) continue;  // a system that lets no user here make links
    int error = 0;
    EXPECT_EQ(sys.createFile(pathOf("LINK"), "", error), nullptr) << target;
    EXPECT_EQ(sys.createHidden(pathOf("LINK"), pathOf("MODEL"), error), nullptr) << target;
    // Creating through the dangling link would have made ABSENT; creating through the other one
    // could have emptied TARGET, which is compared after the loop.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ABSENT"));
  }
  EXPECT_EQ(folder.read("TARGET"), TEN);
}

TEST_F(PlatformLayerTest, ReadOnlyFileMatchesAndOpensForReadingOnly) {
  folder.write("A.FVD", TEN);
  folder.write("B.FVD", Bytes(3, 0));
  // Takes away the owner's right to write, which must come back as the read-only bit in the match:
  // 0x20 | 0x01 = 0x21.
  std::filesystem::permissions(folder.path() / "B.FVD", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::vector<MatchInfo> matches = search("*.FVD");
  // An assertion and not an expectation, because the lines below index both matches.
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].attribute, ATTR_ARCHIVE);
  EXPECT_EQ(matches[0].size, 10u);
  EXPECT_EQ(matches[1].attribute, ATTR_ARCHIVE | ATTR_READ_ONLY);
  EXPECT_EQ(matches[1].size, 3u);
  EXPECT_EQ(fv::test::openFile(sys, matches[1].path, OpenMode::ReadWrite), nullptr);
  EXPECT_NE(fv::test::openFile(sys, matches[1].path, OpenMode::ReadOnly), nullptr);
}

// Byte order of the names, capitals first, whatever order the folder keeps.
TEST_F(PlatformLayerTest, MatchesComeInNameOrderWithTheirFolder) {
  for (const char* name : {"b.fvd", "B2.FVD", "a2.fvd", "A.FVD"}) folder.write(name, {1});
  // Its name fits the pattern, but a folder is not a match and must be missing from the list.
  std::filesystem::create_directory(folder.path() / "DIR.FVD");
  std::vector<std::string> found;
  for (const MatchInfo& match : search("*.fvd")) {
    found.push_back(match.name);
    EXPECT_EQ(match.path, pathOf(match.name));
  }
  // Ordering without regard to case would put a2.fvd before B2.FVD; byte order puts B (0x42)
  // before a (0x61).
  EXPECT_EQ(found, (std::vector<std::string>{"A.FVD", "B2.FVD", "a2.fvd", "b.fvd"}));
}

// The stamps of the last change in local time, as the record stamps are
// packed; a time before 1980 has none.
TEST_F(PlatformLayerTest, MatchCarriesTheChangeStampInLocalTime) {
  const std::time_t changed = 981173106;  // 3 February 2001, 04:05:06 UTC
  // Copied at once, because localtime returns a pointer to storage that a later call may
  // overwrite.
  std::tm local = *std::localtime(&changed);
  // tm_year counts from 1900 and the packed year from 1980, hence the 80. Where local time is UTC,
  // 2001 gives 21 and the date packs to 0x2A43, the time to 0x20A3.
  const uint16_t date = static_cast<uint16_t>(((local.tm_year - 80) << 9) |
                                              ((local.tm_mon + 1) << 5) | local.tm_mday);
  const uint16_t time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                              (local.tm_sec / 2));
  struct {
    std::time_t when;
    uint16_t date;
    uint16_t time;
  } cases[] = {{changed, date, time}, {157766400 /* 1975 */, 0, 0}};
  for (const auto& c : cases) {
    // The file is written before its time is set, since writing sets the time to now.
    folder.write("T.FVD", {1});
    std::filesystem::last_write_time(
        folder.path() / "T.FVD",
        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(c.when)));
    std::vector<MatchInfo> matches = search("T.FVD");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].date, c.date) << c.when;
    EXPECT_EQ(matches[0].time, c.time) << c.when;
  }
}

TEST_F(PlatformLayerTest, NamesAreMatchedByTheOldRules) {
  for (const NameMatchingCase& c : NAME_MATCHING_CASES) {
    // A folder for each case keeps the names of other cases out of the result, so the list holds
    // this one name or nothing.
    TempFolder one;
    one.write(c.name, {1});
    MatchInfo match;
    const std::string pattern = (one.path() / c.pattern).string();
    std::vector<std::string> found;
    while (findNextMatch(sys, pattern, 0, match) == 1) found.push_back(match.name);
    EXPECT_EQ(found, c.toolsMatch ? std::vector<std::string>{c.name} : std::vector<std::string>{})
        << c.pattern << " / " << c.name << ": " << c.why;
  }
}

TEST_F(PlatformLayerTest, ClockGivesTheLocalTimeOfNow) {
  const std::time_t before = std::time(nullptr);
  const LocalTime now = sys.localTime();
  const std::time_t after = std::time(nullptr);
  std::tm fields{};
  fields.tm_year = now.year - 1900;
  fields.tm_mon = now.month - 1;
  fields.tm_mday = now.day;
  fields.tm_hour = now.hours;
  fields.tm_min = now.minutes;
  fields.tm_sec = now.seconds;
  // -1 lets mktime work out whether daylight saving time applies, which LocalTime does not tell; a
  // fixed 0 could shift the result by an hour in summer.
  fields.tm_isdst = -1;
  const std::time_t reported = std::mktime(&fields);
  EXPECT_GE(reported, before - 1);
  EXPECT_LE(reported, after + 1);
}

TEST_F(PlatformLayerTest, HeapTakesBackOnlyWhatItHandedOut) {
  EXPECT_EQ(sys.allocate(0), nullptr);
  void* block = sys.allocate(24);
  ASSERT_NE(block, nullptr);
  int local = 0;
  // The heap reports the size that was asked for, not a rounded one, and knows a block by its
  // first address alone: one byte further on gives 0.
  EXPECT_EQ(sys.allocatedSize(block), 24u);
  EXPECT_EQ(sys.allocatedSize(static_cast<char*>(block) + 1), 0u);
  EXPECT_EQ(sys.allocatedSize(&local), 0u);
  // A release has to name the exact size. A refused one changes nothing, so the block still counts
  // 24 bytes below and can be released properly.
  EXPECT_FALSE(sys.release(block, 23));
  EXPECT_FALSE(sys.release(&local, sizeof local));
  EXPECT_EQ(sys.allocatedSize(block), 24u);
  EXPECT_TRUE(sys.release(block, 24));
  EXPECT_EQ(sys.allocatedSize(block), 0u);
  // A second release of the same block is refused with false instead of damaging the heap.
  EXPECT_FALSE(sys.release(block, 24));
}

}  // namespace
}  // namespace fv::test
