// The vCard and iCalendar exports as a user's programs read them: khard,
// an address book that keeps one card to a file in its folder, and khal,
// a calendar that imports a file. Each is skipped when it is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <string>
#include <vector>

#include "tests/support/external_reader.h"
#include "tests/support/run_tool.h"
#include "tests/support/sample_databases.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

void writeSamples(const TempFolder& folder) {
  for (const SampleFile& sample : sampleDatabases()) folder.write(sample.name, sample.bytes);
}

// Their own data and cache folders in the test's, so that nothing of the
// user's is read or written.
std::string inFolder(const TempFolder& folder, const std::string& command) {
  std::string root = folder.path().string();
  return "XDG_DATA_HOME='" + root + "/data' XDG_CACHE_HOME='" + root + "/cache' XDG_CONFIG_HOME='" +
         root + "/config' " + command;
}

TEST(AddressBookReaders, KhardListsAndShowsEveryCard) {
  if (!installed("khard")) GTEST_SKIP() << "no khard";
  for (const char* version : {"3.0", "4.0"}) {
    TempFolder folder;
    writeSamples(folder);
    ToolRun run = runTool(FVEXPORT_PATH, {"-q", "-f", "vcard", "--vcard-version", version, "ADDRESS.FVD"},
                          folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Its folder holds one card to a file.
    std::filesystem::create_directories(folder.path() / "book");
    size_t start = 0;
    for (size_t end, n = 0; (end = run.out.find("END:VCARD\r\n", start)) != std::string::npos; ++n) {
      end += 11;
      folder.write("book/" + std::to_string(n) + ".vcf", bytesOf(run.out.substr(start, end - start)));
      start = end;
    }
    folder.write("khard.conf", bytesOf("[addressbooks]\n[[friends]]\npath = " + folder.path().string() +
                                       "/book\n[general]\neditor = true\nmerge_editor = true\n"));
    std::string list = runIn(folder, inFolder(folder, "khard -c khard.conf list"));
    for (const char* shown : {"Ann Smith", "Bob Jones", "Carla Miller", "0221 555-1234",
                              "0221 555-9876 ext. 12", "555-0199", "fvd-"})
      EXPECT_NE(list.find(shown), std::string::npos) << version << ": " << shown << "\n" << list;
    std::string bob = runIn(folder, inFolder(folder, "khard -c khard.conf show --format yaml Jones"));
    for (const char* shown : {"Formatted name: Jones, Bob", "First name: Bob", "Last name: Jones",
                              "Met at the book fair, 1993."})
      EXPECT_NE(bob.find(shown), std::string::npos) << version << ": " << shown << "\n" << bob;
  }
}

TEST(AddressBookReaders, KhalImportsAndListsEveryAppointment) {
  if (!installed("khal")) GTEST_SKIP() << "no khal";
  TempFolder folder;
  writeSamples(folder);
  ToolRun run = runTool(FVEXPORT_PATH, {"-q", "-f", "ics", "--todos-as-events", "-o", "DIARY.ics", "CALENDAR.FVD"},
                        folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::filesystem::create_directories(folder.path() / "diary");
  folder.write("khal.conf", bytesOf("[calendars]\n[[diary]]\npath = " + folder.path().string() +
                                    "/diary\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                    "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                    "longdatetimeformat = %Y-%m-%d %H:%M\n[default]\n"
                                    "default_calendar = diary\n"));
  runIn(folder, inFolder(folder, "khal -c khal.conf import --batch DIARY.ics"));
  EXPECT_EQ(runIn(folder, inFolder(folder, "khal -c khal.conf list 1994-03-14 10d")),
            "Tuesday, 1994-03-15\n"
            "09:00-09:30 Dentist, Dr. Lee :: Dentist, Dr. Lee\n"
            "Wednesday, 1994-03-16\n"
            "12:30-13:00 Lunch with Ann at the Mill :: Lunch with Ann at the Mill\n"
            "Friday, 1994-03-18\n"
            " Send the spring catalogue to the printer :: Send the spring catalogue to the printer\n");
  // A second import of the same export replaces, by the UIDs, and adds nothing.
  runIn(folder, inFolder(folder, "khal -c khal.conf import --batch DIARY.ics"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "diary"),
                          std::filesystem::directory_iterator()),
            3);
}

}  // namespace
}  // namespace fv::test
