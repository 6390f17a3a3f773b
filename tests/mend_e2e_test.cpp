// The built fvmend on files in a folder of their own, and the built fvsweep
// listing what it converted.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string_view>

#include "common/format/bytes.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"

namespace fv::test {
namespace {

// Gives the same bytes on each call, so a test can call it again for the size or content the file
// had before the run. The zero byte ends the list of field values.
Bytes addressBook() {
  return FixtureWriter(NameAndAddress, "FRIENDS").record(Base, concat({fieldValue(1, "Ann"), Bytes{0}}), 1)
      .record(Key, textBytes("ANN"), 1).bytes();
}

// The stamps in UTC, as the tool sees its clock with TZ=UTC.
uint16_t dateOf(time_t when) {
  struct tm t;
  gmtime_r(&when, &t);
  // struct tm counts years from 1900 and months from 0, while packDate takes them as written:
  // tm_year 105 and tm_mon 0 become 2005 and 1.
  return packDate(static_cast<int16_t>(t.tm_year + 1900), static_cast<int16_t>(t.tm_mon + 1),
                  static_cast<int16_t>(t.tm_mday));
}

uint32_t secondsOf(uint16_t time) {
  // Five bits of hours, six of minutes and five of two-second units. 23:59:58 is packed as 0xBF7D
  // and gives 82800 + 3540 + 58 = 86398.
  return (time >> 11) * 3600u + ((time >> 5) & 0x3F) * 60u + (time & 0x1F) * 2u;
}

TEST(MendProgram, ConvertsInPlaceAndStampsWithTheClock) {
  TempFolder folder;
  Bytes before = addressBook();
  folder.write("BOOK.FVD", before);
  time_t start = std::time(nullptr);
  // The name is given in small letters and still finds BOOK.FVD; the message shows the name as the
  // folder has it.
  ToolRun run = runTool(FVMEND_PATH, {"book.fvd", "-a", "-x"}, folder.path());
  time_t end = std::time(nullptr);
  EXPECT_EQ(run.out, "ADDRESS Folvex file \"BOOK.FVD\" (FRIENDS) has been converted.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);

  Bytes after = folder.read("BOOK.FVD");
  // The appended record is 1596 bytes of content, the length checked below, behind a record header
  // of 12.
  ASSERT_EQ(after.size(), before.size() + 1608);
  Bytes expectedFront = before;
  // The database type in the file header is the one value that changes in the old part of the
  // file; the rest must stay byte for byte.
  putU16(expectedFront, RECORD_HEADER_SIZE + FH_DB_TYPE, UserDefinedTemplate);
  EXPECT_TRUE(std::equal(expectedFront.begin(), expectedFront.end(), after.begin()));
  RecordHeader header = decodeRecordHeader(
      std::span<const uint8_t, RECORD_HEADER_SIZE>(after.data() + before.size(), RECORD_HEADER_SIZE));
  EXPECT_EQ(header.id, 0u);
  EXPECT_EQ(header.kind, Template);
  EXPECT_EQ(header.length, 1596);
  // The run may cross midnight, so the date at either end of it is accepted.
  EXPECT_TRUE(header.date == dateOf(start) || header.date == dateOf(end));
  struct tm t;
  gmtime_r(&start, &t);
  uint32_t startSeconds = static_cast<uint32_t>(t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec);
  EXPECT_LE(secondsOf(header.time), startSeconds + static_cast<uint32_t>(end - start) + 1);
  // The stamp rounds down to an even second: a start at second 7 may be stamped 6, hence the one
  // second of slack.
  EXPECT_GE(secondsOf(header.time) + 1, startSeconds);

  // Converted once, it needs nothing more.
  run = runTool(FVMEND_PATH, {"BOOK.FVD"}, folder.path());
  EXPECT_EQ(run.out, "\"BOOK.FVD\" does not need any fixup.\n");
  EXPECT_EQ(folder.read("BOOK.FVD"), after);
}

TEST(MendProgram, ReadOnlyFilesAndFolders) {
  TempFolder folder;
  folder.write("RO.FVD", addressBook());
  std::filesystem::permissions(folder.path() / "RO.FVD", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  folder.write("sub/IN.FVD", addressBook());
  // Shares its name with the book in sub but needs no conversion, so a tool that dropped the
  // folder from the path would open this file and report it instead.
  folder.write("IN.FVD", FixtureWriter(FreeForm).bytes());
  ToolRun run = runTool(FVMEND_PATH, {"*.FVD"}, folder.path());
  // A file that can't be opened for writing gets its own message, and the wildcard run still
  // covers the other match.
  EXPECT_EQ(run.out, "\"IN.FVD\" does not need any fixup.\nCouldn't open \"RO.FVD\"\n");
  run = runTool(FVMEND_PATH, {"sub/*.FVD"}, folder.path());
  EXPECT_EQ(run.out, "ADDRESS Folvex file \"IN.FVD\" (FRIENDS) has been converted.\n");
  EXPECT_EQ(folder.read("sub/IN.FVD").size(), addressBook().size() + 1608);
  EXPECT_EQ(folder.read("IN.FVD"), FixtureWriter(FreeForm).bytes());
  EXPECT_EQ(runTool(FVMEND_PATH, {"-nothing"}, folder.path()).out, "");
}

// A file-size limit that the new record crosses fails the write instead of
// ending the program half-way through it: the file goes back as it was.
TEST(MendProgram, FileSizeLimitFailsTheWriteAndLeavesTheFile) {
  if (std::string_view(FV_TOOL_RUNNER) != "") GTEST_SKIP() << "the limit is one of this system's shells";
  TempFolder folder;
  Bytes before = addressBook();
  folder.write("BOOK.FVD", before);
  // One block of the limit holds the book, not its template record.
  ToolRun run = runTool("/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" BOOK.FVD", FVMEND_PATH},
                        folder.path());
  EXPECT_EQ(run.out, "ADDRESS Folvex file \"BOOK.FVD\" (FRIENDS)\n"
                     "ERROR: unable to write template structure.\n");
  EXPECT_EQ(run.err, "");
  // The failed write shows in the output alone; the exit status is 0, as after a successful
  // conversion.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder.read("BOOK.FVD"), before);
}

// What the cleaner lists of the templates the converter appended.
TEST(MendProgram, ConvertedFilesListTheirTemplates) {
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  folder.write("CALLS.FVD", FixtureWriter(PhoneMessage, "CALLS").bytes());
  // Stops here if a conversion failed, since the listings below would then say nothing about the
  // templates.
  ASSERT_EQ(runTool(FVMEND_PATH, {"*.FVD"}, folder.path()).out,
            "ADDRESS Folvex file \"BOOK.FVD\" (FRIENDS) has been converted.\n"
            "MESSAGES Folvex file \"CALLS.FVD\" (CALLS) has been converted.\n");
  std::string book = runTool(FVSWEEP_PATH, {"BOOK.FVD", "-s", "-d", "-c"}, folder.path()).out;
  for (const char* expected : {
           "Type:USER DEFINED TEMPLATE\n",
           "TEMP:0005  id:0000 len:063C\nTemplate name: \"\"\n"
           "Window rows: 15, Window columns: 41\tNumber of fields: 30\n\n"
           "Field #:1, Field id #:0, Type: TEXT\n"
           "Base row: 1, Base column: 1, Field width: 0, Field height: 0\nText: \"Person:\"\n\n",
           "Field #:13, Field id #:1, Type: INPUT, This field is part of the key.\n"
           "Base row: 1, Base column: 10, Field width: 30, Field height: 1\n"
           "Field name: \"\"\nHmitem #:1\nLabel: \"\"\nHelp: \"\"\n\n",
           "Field #:18, Field id #:7, Type: SELECT\n"
           "Base row: 6, Base column: 1, Field width: 1, Field height: 1\nField name: \"\"\n"
           "Hmitem #:1\nLabel: \"Home\"\nHelp: \"This is the person's HOME phone number\"\n"
           "Hmitem #:2\n",
           "Total Records: 3  Base: 1  Key: 1  Free: 0  Other: 1  Free Space: 0\n",
       }) {
    // Each piece is looked for on its own, so the order of the pieces is not checked.
    EXPECT_NE(book.find(expected), std::string::npos) << expected;
  }
  std::string calls = runTool(FVSWEEP_PATH, {"CALLS.FVD", "-s", "-d"}, folder.path()).out;
  // Lengths are listed in hexadecimal: 05E3 is 1507 here, and the 063C of the address book is
  // 1596.
  EXPECT_NE(calls.find("TEMP:0005  id:0000 len:05E3\nTemplate name: \"\"\n"
                       "Window rows: 17, Window columns: 72\tNumber of fields: 32\n\n"),
            std::string::npos) << calls;
  // The template stays where it is when the cleaner compacts.
  EXPECT_NE(calls.find("File compressed: 0 bytes saved\n"), std::string::npos);
}

}  // namespace
}  // namespace fv::test
