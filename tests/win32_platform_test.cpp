// What only the Win32 layer has: the hidden, system and read-only
// attributes of the old platform, the system's own error codes through the
// file buffers, and Windows's own wildcard matching that the layer does
// not use.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/format/record.h"
#include "common/platform/find_match.h"
#include "common/platform/platform.h"
#include "sweep/sweep_command.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/forwarding_platform.h"
#include "tests/support/name_matching_cases.h"
#include "tests/support/open_file.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

// The host platform with its standard output kept for the test.
class CapturedHost final : public ForwardingPlatform {
 public:
  CapturedHost() : ForwardingPlatform(hostPlatform()) {}
  void writeOut(std::string_view text) override { out.append(text); }
  void flushOut() override {}

  std::string out;
};

void setAttributes(const TempFolder& folder, const char* name, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesA((folder.path() / name).string().c_str(), attributes)) << name;
}

const Bytes DATABASE = FixtureWriter(FreeForm, "MY DATA").record(Free, Bytes(4, 0)).bytes();

// A hidden or system file never matches; a read-only one does, cannot be
// opened for compaction and is listed when nothing is to be written.
TEST(Win32Attributes, HiddenAndSystemFilesAreLeftOutReadOnlyOnesListed) {
  TempFolder folder;
  for (const char* name : {"HIDDEN.FVD", "SYSTEM.FVD", "HIDDENRO.FVD", "RO.FVD"})
    folder.write(name, DATABASE);
  setAttributes(folder, "HIDDEN.FVD", FILE_ATTRIBUTE_HIDDEN);
  setAttributes(folder, "SYSTEM.FVD", FILE_ATTRIBUTE_SYSTEM);
  setAttributes(folder, "HIDDENRO.FVD", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  setAttributes(folder, "RO.FVD", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  const std::string pattern = (folder.path() / "*.FVD").string();

  CapturedHost sys;
  MatchInfo match;
  ASSERT_EQ(findNextMatch(sys, pattern, 0, match), 1);
  EXPECT_EQ(match.name, "RO.FVD");
  EXPECT_EQ(match.attribute, 0x21);
  EXPECT_EQ(findNextMatch(sys, pattern, 0, match), 0);

  const char* compact[] = {"fvsweep", pattern.c_str()};
  runSweep(sys, 2, compact);
  EXPECT_EQ(sys.out, "Couldn't open RO.FVD\n");
  sys.out.clear();
  const char* list[] = {"fvsweep", pattern.c_str(), "-c"};
  runSweep(sys, 3, list);
  EXPECT_EQ(sys.out,
            "Reading....\n \nProcessing Folvex file:RO.FVD  Name:MY DATA\nType:FREE FORM FOLVEX\n"
            "Total Records: 1  Base: 0  Key: 0  Free: 1  Other: 0  Free Space: 4\n");
  for (const char* name : {"HIDDEN.FVD", "SYSTEM.FVD", "HIDDENRO.FVD", "RO.FVD"})
    EXPECT_EQ(folder.read(name), DATABASE) << name;
}

// The buffers around the file answer most seeks themselves; one they
// refuse still carries the code Windows gives for it, as the cleaner's
// messages print it.
TEST(Win32Files, ARefusedSeekCarriesTheSystemsErrorCode) {
  TempFolder folder;
  folder.write("S.FVD", Bytes(10, 1));
  std::unique_ptr<File> file = openFile(hostPlatform(), (folder.path() / "S.FVD").string(),
                                                   OpenMode::ReadWrite);
  ASSERT_NE(file, nullptr);
  struct {
    int64_t offset;
    SeekOrigin origin;
    int error;
  } refused[] = {{-1, SeekOrigin::Start, ERROR_NEGATIVE_SEEK},
                 {-11, SeekOrigin::End, ERROR_NEGATIVE_SEEK},
                 {0x100000000, SeekOrigin::Start, ERROR_INVALID_PARAMETER},
                 {0xFFFFFFFF, SeekOrigin::Current, ERROR_INVALID_PARAMETER}};
  ASSERT_EQ(file->seek(1, SeekOrigin::Start), 1);
  for (const auto& r : refused) {
    EXPECT_EQ(file->seek(r.offset, r.origin), -1) << r.offset;
    EXPECT_EQ(file->lastError(), r.error) << r.offset;
  }
  EXPECT_TRUE(file->close());
}

// What FindFirstFile itself gives for the names on which it and the old
// rules part ways; the layer enumerates the folder and matches by itself.
TEST(Win32Matching, WindowsOwnSearchDiffersWhereTheTableSays) {
  for (const NameMatchingCase& c : NAME_MATCHING_CASES) {
    TempFolder folder;
    folder.write(c.name, {1});
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA((folder.path() / c.pattern).string().c_str(), &entry);
    const bool found = search != INVALID_HANDLE_VALUE;
    if (found) ::FindClose(search);
    WIN32_FIND_DATAA self;
    HANDLE own = ::FindFirstFileA((folder.path() / c.name).string().c_str(), &self);
    ASSERT_NE(own, INVALID_HANDLE_VALUE) << c.name;
    ::FindClose(own);
    if (c.throughAlias && self.cAlternateFileName[0] == '\0') continue;  // no 8.3 names here
    EXPECT_EQ(found, c.windowsMatch) << c.pattern << " / " << c.name << ": " << c.why;
  }
}

}  // namespace
}  // namespace fv::test
