// Which files a pattern selects: the matcher, and the search of a real
// folder through the host platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/format/record.h"
#include "common/platform/find_match.h"
#include "common/platform/wildcard.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/open_file.h"
#include "tests/support/run_tool.h"

namespace fv::test {
namespace {

// In "a*b*c" against "aXXbYYc" the stars take "XX" and "YY"; without the last 'c' the pattern has
// a letter left over and fails. A ".*" at the end also accepts a name that has no dot, which a
// plain character-by-character matcher would refuse.
TEST(WildcardMatch, OldPlatformRules) {
  struct {
    std::string pattern;
    std::string name;
    bool matches;
  } cases[] = {
      {"*.FVD", "data.fvd", true},       // case does not matter
      {"*.fvd", "DATA.FVD", true},
      {"*.FVD", "data.fvdx", false},     // the whole name must match
      {"*.FVD", ".FVD", true},           // '*' may match nothing
      {"*", "a.b.c", true},              // '*' matches dots too
      {"*.*", "README", true},           // "*.*" matches a name without a dot
      {"*.*", "a.b", true},
      {"DATA.*", "DATA", true},
      {"D?TA.FVD", "DATA.FVD", true},
      {"D?TA.FVD", "DTA.FVD", false},    // '?' is exactly one character
      {"?", "", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"NAMEADDR.FVD", "nameaddr.fvd", true},
      {std::string(200, 'x'), std::string(200, 'X'), true},  // any length
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

// The folder keeps its trailing slash, so folder and name put together give the pattern back;
// without a slash the folder is empty.
TEST(WildcardMatch, PatternFolder) {
  EXPECT_EQ(patternFolder("sub/dir/*.FVD"), "sub/dir/");
  EXPECT_EQ(patternName("sub/dir/*.FVD"), "*.FVD");
  EXPECT_EQ(patternFolder("*.FVD"), "");
  EXPECT_EQ(patternName("*.FVD"), "*.FVD");
}

// Repeats the call with the same pattern and the same match until the result is no longer 1, so a
// search that finds something is walked to its end before the next one begins.
std::vector<std::string> matchesOf(Platform& sys, const std::string& pattern) {
  std::vector<std::string> names;
  MatchInfo match;
  while (findNextMatch(sys, pattern, 0, match) == 1) names.push_back(match.name + "=" + match.path);
  return names;
}

// Only regular files that are not hidden match, in byte order of their
// names; a match carries its path inside the searched folder.
TEST(HostSearch, RegularVisibleFilesInNameOrder) {
  TempFolder folder;
  for (const char* name : {"b.fvd", "A.FVD", "c.FVD", ".hidden.fvd", "skip.txt"})
    folder.write(name, {1});
  // Its name fits the pattern, so only its being a folder can keep it out.
  std::filesystem::create_directory(folder.path() / "dir.fvd");
  // Taking the write permission away must not hide the file: it is still expected in the list.
  std::filesystem::permissions(folder.path() / "c.FVD", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::string base = folder.path().string() + "/";
  // 'A' is 0x41, 'b' 0x62 and 'c' 0x63, which gives this order; the lower-case pattern still finds
  // the upper-case names.
  EXPECT_EQ(matchesOf(hostPlatform(), base + "*.fvd"),
            (std::vector<std::string>{"A.FVD=" + base + "A.FVD", "b.fvd=" + base + "b.fvd",
                                      "c.FVD=" + base + "c.FVD"}));
  // The search starts again after it has reported its end.
  EXPECT_EQ(matchesOf(hostPlatform(), base + "a.fvd").size(), 1u);
  EXPECT_TRUE(matchesOf(hostPlatform(), base + "none*.fvd").empty());
  // A folder that does not exist gives no matches, just like a pattern that fits nothing.
  EXPECT_TRUE(matchesOf(hostPlatform(), base + "missing/*.fvd").empty());
}

TEST(HostSearch, ReportsSizeAndReadOnlyAttribute) {
  TempFolder folder;
  folder.write("RO.FVD", Bytes(123, 0));
  std::filesystem::permissions(folder.path() / "RO.FVD", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  MatchInfo match;
  ASSERT_EQ(findNextMatch(hostPlatform(), folder.path().string() + "/*.*", 0, match), 1);
  EXPECT_EQ(match.size, 123u);
  // Only the read-only bit is checked; the other attribute bits are left open.
  EXPECT_EQ(match.attribute & 0x01, 0x01);
  // The folder holds one file, so the second call reports the end. It must leave match.path alone,
  // because the opens below still use it.
  EXPECT_EQ(findNextMatch(hostPlatform(), folder.path().string() + "/*.*", 0, match), 0);
  // Read-only holds even for the superuser: opening it for writing fails.
  EXPECT_EQ(openFile(hostPlatform(), match.path, OpenMode::ReadWrite), nullptr);
  EXPECT_NE(openFile(hostPlatform(), match.path, OpenMode::ReadOnly), nullptr);
}

// Each refused row breaks one thing in a header record of 48 bytes, 12 of record header and 36 of
// body. The row with length 37 gets one extra byte, so its record is complete and the refusal can
// only come from the length itself. The database type is not checked: 999 passes.
TEST(FileHeaderAcceptance, WhatIsADatabaseFile) {
  FakePlatform sys;
  Bytes headerOnly = FixtureWriter(FreeForm).bytes();
  struct {
    const char* what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"header record only", FixtureWriter(FreeForm).bytes(), true},
      {"any type", FixtureWriter(DbType{999}).bytes(), true},
      {"empty", {}, false},
      {"47 bytes", Bytes(headerOnly.begin(), headerOnly.end() - 1), false},
      {"length 35", FixtureWriter(FreeForm).headerLength(35).bytes(), false},
      {"length 37", FixtureWriter(FreeForm).headerLength(37).raw({0}).bytes(), false},
      {"kind 1", FixtureWriter(FreeForm).headerKind(1).bytes(), false},
      {"version 4", FixtureWriter(FreeForm).version(4).bytes(), false},
      {"version 6", FixtureWriter(FreeForm).version(6).bytes(), false},
  };
  for (const auto& c : cases) {
    // Adding under the same path replaces the bytes of the row before.
    sys.addFile("X", c.bytes);
    auto file = openFile(sys, "X", OpenMode::ReadOnly);
    RecordHeader header;
    FileHeader fileHeader;
    EXPECT_EQ(readFileHeader(*file, header, fileHeader), c.accepted) << c.what;
    if (c.accepted) {
      // A seek by 0 from the current position moves nothing and returns the position: 12 + 36 =
      // 48, where the next record would begin.
      EXPECT_EQ(file->seek(0, SeekOrigin::Current), 48) << c.what;
    }
  }
}

// The 22 letters are meant to fill the name field and leave no NUL in it, so name() has to stop by
// the field's size and not run on into the bytes behind it.
TEST(FileHeaderAcceptance, NameWithoutNulStopsAtItsField) {
  Bytes bytes = FixtureWriter(FreeForm, std::string(22, 'N')).bytes();
  FakePlatform sys;
  sys.addFile("X", bytes);
  auto file = openFile(sys, "X", OpenMode::ReadOnly);
  RecordHeader header;
  FileHeader fileHeader;
  ASSERT_TRUE(readFileHeader(*file, header, fileHeader));
  EXPECT_EQ(fileHeader.name(), std::string(22, 'N'));
}

}  // namespace
}  // namespace fv::test
