// The converter on files through the fake platform: what it writes, and
// what it does when the file or the heap fails.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "common/format/builtin_templates.h"
#include "common/format/bytes.h"
#include "common/format/compaction_journal.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "common/format/template_def.h"
#include "mend/convert_file.h"
#include "mend/mend_command.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/forwarding_platform.h"

namespace fv::test {
namespace {

Bytes templateBody(const BuiltinTemplate& builtin) {
  return templateDefBytes(builtin.layout, builtin.window);
}

Bytes database(DbType type) {
  return FixtureWriter(type, "PEOPLE").record(Base, concat({fieldValue(1, "Ann"), Bytes{0}}), 1)
      .record(Free, Bytes(8, 0), 2).record(Key, textBytes("ANN"), 1).bytes();
}

// The converted file: the old bytes retyped, then the template record.
Bytes converted(const Bytes& before, const BuiltinTemplate& builtin, uint16_t date, uint16_t time) {
  Bytes body = templateBody(builtin);
  Bytes after = before;
  putU16(after, RECORD_HEADER_SIZE + FH_DB_TYPE, CONVERTED_DB_TYPE);
  return concat({after, recordBytes({Template, body, 0, date, time})});
}

constexpr uint16_t STAMP_DATE = (10 << 9) | (3 << 5) | 15;  // the fake clock: 15 March 1990
constexpr uint16_t STAMP_TIME = (14 << 11) | (30 << 5) | 4;  // 14:30:08

TEST(ConvertFile, AppendsTheBuiltinTemplateAndRetypesTheFile) {
  struct {
    DbType type;
    const BuiltinTemplate& builtin;
    const char* label;
    size_t added;
  } cases[] = {{NameAndAddress, addressTemplate, "ADDRESS", 1608},
               {PhoneMessage, messagesTemplate, "MESSAGES", 1519}};
  for (const auto& c : cases) {
    Bytes before = database(c.type);
    FakeRun run = convertOnFake({{FAKE_FILE, before}});
    EXPECT_EQ(run.out,
              std::string(c.label) + " Folvex file \"F.FVD\" (PEOPLE) has been converted.\n");
    EXPECT_EQ(run.file().size(), before.size() + c.added);
    EXPECT_EQ(run.file(), converted(before, c.builtin, STAMP_DATE, STAMP_TIME));
  }
}

TEST(ConvertFile, OtherFilesNeedNoFixup) {
  for (const Bytes& file : {database(FreeForm), database(Autodialer), database(UserDefinedTemplate), database(Calendar), Bytes{},
                            textBytes("not a database at all, just some text")}) {
    FakeRun run = convertOnFake({{FAKE_FILE, file}});
    EXPECT_EQ(run.out, "\"F.FVD\" does not need any fixup.\n");
    EXPECT_EQ(run.file(), file);
  }
}

Bytes templateRecord(const BuiltinTemplate& builtin, uint16_t date, uint16_t time) {
  return recordBytes({Template, templateBody(builtin), 0, date, time});
}

Bytes firstBytes(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }

// Bytes [from, to) as a disk that never got them reads them: zeros.
Bytes lost(Bytes bytes, size_t from, size_t to) {
  std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), 0);
  return bytes;
}

// Appending behind a damaged end would glue the new record onto it. What
// could be left of a template record of the file's own type is no damage
// (below); anything else is.
TEST(ConvertFile, DamagedEndIsLeftForTheCleaner) {
  Bytes torn = firstBytes(templateRecord(addressTemplate, STAMP_DATE, STAMP_TIME), 900);
  torn[700] ^= 1;
  for (const Bytes& file : {FixtureWriter(NameAndAddress, "PEOPLE").record(Base, {1, 1, 0, 'x'}).raw({1, 2, 3}).bytes(),
                            FixtureWriter(NameAndAddress, "PEOPLE").cutShort(Base, 40, 5).bytes(),
                            concat({database(NameAndAddress), torn}),
                            concat({database(NameAndAddress), firstBytes(templateRecord(messagesTemplate, 0, 0), 900)})}) {
    FakeRun run = convertOnFake({{FAKE_FILE, file}});
    EXPECT_EQ(run.out, "ADDRESS Folvex file \"F.FVD\" (PEOPLE)\n"
                       "WARNING: file ends in a damaged record; clean it with fvsweep first.\n");
    EXPECT_EQ(run.file(), file);
  }
}

// A conversion that was stopped left its template record at the end of the
// file, whole, torn short, or with sectors lost to a power cut. Run again,
// the converter ends the file as one conversion without a stop does; the
// template it left whole keeps its stamp.
TEST(ConvertFile, TemplateLeftByAStoppedConversionIsTakenUp) {
  const Bytes before = database(NameAndAddress);
  const Bytes record = templateRecord(addressTemplate, STAMP_DATE, STAMP_TIME);
  const size_t n = before.size();
  const size_t sectorEnd = (n / 512 + 1) * 512;
  const Bytes done = converted(before, addressTemplate, STAMP_DATE, STAMP_TIME);
  Bytes leftWhole = converted(before, addressTemplate, 0x1234, 0x5678);
  putU16(leftWhole, RECORD_HEADER_SIZE + FH_DB_TYPE, NameAndAddress);
  struct {
    const char* what;
    Bytes file;
    Bytes after;
  } cases[] = {
      {"whole, stamped earlier", leftWhole, converted(before, addressTemplate, 0x1234, 0x5678)},
      {"part of the record header", concat({before, firstBytes(record, 5)}), done},
      {"the record header alone", concat({before, firstBytes(record, 12)}), done},
      {"the body cut short", concat({before, firstBytes(record, 900)}), done},
      {"one byte short", concat({before, firstBytes(record, record.size() - 1)}), done},
      {"the first sector lost", concat({before, lost(record, 0, sectorEnd - n)}), done},
      {"a sector of the body lost", concat({before, lost(firstBytes(record, 1200), 12, sectorEnd - n)}), done},
      // Read as a stream, these zeros are empty records that end exactly.
      {"every sector lost", concat({before, Bytes(record.size(), 0)}), done},
      // What is left of its first sector when the power went: an empty
      // record of kind 0, or a few zeros.
      {"a zero record header", concat({before, Bytes(12, 0)}), done},
      {"five zero bytes", concat({before, Bytes(5, 0)}), done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRun run = convertOnFake({{FAKE_FILE, c.file}});
    std::string says = "ADDRESS Folvex file \"F.FVD\" (PEOPLE) has been converted.\n";
    // Only a record it left whole is kept; what a torn one left is cut off.
    if (c.after == done)
      says += "NOTE: " + std::to_string(c.file.size() - n) +
              " bytes at the end, left by a conversion that was stopped, were cut off.\n";
    EXPECT_EQ(run.out, says);
    EXPECT_EQ(run.file(), c.after);
  }
}

// A template record that is not the one this conversion would append is
// one of the file's records like any other.
TEST(ConvertFile, OtherTemplateAtTheEndStays) {
  Bytes changed = templateRecord(addressTemplate, STAMP_DATE, STAMP_TIME);
  changed[800] ^= 1;
  for (const Bytes& last : {templateRecord(messagesTemplate, STAMP_DATE, STAMP_TIME), changed}) {
    Bytes before = concat({database(NameAndAddress), last});
    FakeRun run = convertOnFake({{FAKE_FILE, before}});
    EXPECT_EQ(run.out, "ADDRESS Folvex file \"F.FVD\" (PEOPLE) has been converted.\n");
    EXPECT_EQ(run.file(), converted(before, addressTemplate, STAMP_DATE, STAMP_TIME));
  }
}

TEST(ConvertFile, ReadOnlyFileCannotBeOpened) {
  FakeRun run = convertOnFake(
      {}, [](FakePlatform& sys) { sys.addFile(FAKE_FILE, database(NameAndAddress), true); });
  EXPECT_EQ(run.out, "Couldn't open \"F.FVD\"\n");
  EXPECT_EQ(run.file(), database(NameAndAddress));
}

TEST(ConvertFile, FailuresLeaveTheFileAsItWasOrSayWhatHappened) {
  const Bytes before = database(NameAndAddress);
  const std::string id = "ADDRESS Folvex file \"F.FVD\" (PEOPLE)\n";
  struct {
    const char* what;
    void (*fault)(FakePlatform&);
    std::string out;
    Bytes after;
  } cases[] = {
      {"seek to the end", [](FakePlatform& s) { s.failNth(FileOp::Seek, 3); },
       id + "WARNING: unable to find EOF\n", before},
      {"no memory", [](FakePlatform& s) { s.setHeapLimit(0); },
       "Sorry, but we're out of memory.\n" + id +
           "WARNING: unable to allocate memory to create template.\n",
       before},
      {"record header written short",
       [](FakePlatform& s) {
         s.setShortWriteBytes(5);
         s.failNth(FileOp::Write, 1);
       },
       id + "ERROR: unable to write template structure.\n", before},
      {"record body written short",
       [](FakePlatform& s) {
         s.setShortWriteBytes(700);
         s.failNth(FileOp::Write, 2);
       },
       id + "ERROR: unable to write template structure.\n", before},
      // The old header goes back and the new record is cut off again.
      {"header record written short",
       [](FakePlatform& s) {
         s.setShortWriteBytes(4);
         s.failNth(FileOp::Write, 4);
       },
       id + "ERROR: unable to fixup header\n", before},
      // Seeks: the end, one per record walked (3), the last records, the
      // end again, then 0.
      {"seek to the last records", [](FakePlatform& s) { s.failNth(FileOp::Seek, 7); },
       id + "WARNING: unable to read the records.\n", before},
      {"seek to the header record", [](FakePlatform& s) { s.failNth(FileOp::Seek, 9); },
       id + "ERROR: unable to fixup header\n", before},
      // A record that may not be on the disk is not named by the header.
      {"sync of the new record", [](FakePlatform& s) { s.failNth(FileOp::Sync, 1); },
       id + "ERROR: unable to write template structure.\n", before},
      {"sync of the rewritten header", [](FakePlatform& s) { s.failNth(FileOp::Sync, 2); },
       id + "ERROR: unable to fixup header\n", before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRun run = convertOnFake({{FAKE_FILE, before}}, c.fault);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.file(), c.after);
  }
}

// A clock that turns midnight between the date and the time must not give
// the old day with the new day's time.
class MidnightClock final : public ForwardingPlatform {
 public:
  explicit MidnightClock(FakePlatform& inner) : ForwardingPlatform(inner) {}
  LocalTime localTime() override {
    ++reads_;
    return reads_ == 1 ? LocalTime{1999, 12, 31, 23, 59, 59} : LocalTime{2000, 1, 1, 0, 0, 0};
  }

 private:
  int reads_ = 0;
};

TEST(ConvertFile, StampNamesOneMomentAcrossMidnight) {
  FakeRun run = convertOnFake({{FAKE_FILE, database(PhoneMessage)}}, {}, [](FakePlatform& fake) {
    return std::make_unique<MidnightClock>(fake);
  });
  const Bytes& after = run.file();
  size_t record = database(PhoneMessage).size();
  EXPECT_EQ(getU16(after, record + RH_DATE), packDate(2000, 1, 1));
  EXPECT_EQ(getU16(after, record + RH_TIME), packTime(0, 0, 0));
}

TEST(MendCommand, ArgumentsUsageAndSwitches) {
  const std::string usage =
      "Format is: fvmend <filename>\n    <filename> may be a wildcard.\n"
      "    All ADDRESS and MESSAGE template Folvex files\n"
      "    selected by <filename> will be converted in place\n    into Template Folvex files.\n";
  struct {
    std::vector<const char*> args;
    std::string out;
  } cases[] = {
      {{"fvmend"}, usage},
      {{"fvmend", "--version"}, "fvmend (folvex-tools) " FV_VERSION "\n"},
      {{"fvmend", "--help", "-a"}, ""},
      {{"fvmend", "NONE.FVD", "other"}, "Invalid parameter: other\n"},
      {{"fvmend", "NONE.FVD", "-a", "-x", "-abc"}, ""},
      {{"fvmend", "NONE.FVD", "-q", "-A", "-"}, "Invalid switch -q\nInvalid switch -A\nInvalid switch -\n"},
      {{"fvmend", "-s"}, ""},
  };
  for (const auto& c : cases) {
    FakePlatform sys;
    runMend(sys, static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(sys.out(), c.out);
  }
}

TEST(MendCommand, EveryMatchIsConvertedInNameOrder) {
  FakePlatform sys;
  sys.addFile("B.FVD", database(PhoneMessage));
  sys.addFile("A.FVD", database(NameAndAddress));
  sys.addFile("C.FVD", database(FreeForm));
  const char* args[] = {"fvmend", "*.FVD", "junk"};
  runMend(sys, 3, args);
  EXPECT_EQ(sys.out(), "Invalid parameter: junk\n"
                       "ADDRESS Folvex file \"A.FVD\" (PEOPLE) has been converted.\n"
                       "MESSAGES Folvex file \"B.FVD\" (PEOPLE) has been converted.\n"
                       "\"C.FVD\" does not need any fixup.\n");
}

// The records of a file whose compaction stopped are not a sound stream
// until the cleaner has finished it: nothing may be appended behind them.
TEST(MendCommand, FileWithAnUnfinishedCompactionIsLeftAlone) {
  for (DbType type : {NameAndAddress, UserDefinedTemplate}) {
    FakePlatform sys;
    sys.addFile("old/DATA.FVD", database(type));
    sys.addFile(journalPathFor("old/DATA.FVD"), Bytes(40, 7));
    const char* args[] = {"fvmend", "old/*.FVD"};
    runMend(sys, 2, args);
    EXPECT_EQ(sys.out(), "\"DATA.FVD\" has an unfinished compaction; run fvsweep on it first.\n");
    EXPECT_EQ(sys.file("old/DATA.FVD"), database(type));
    EXPECT_EQ(sys.file(journalPathFor("old/DATA.FVD")), Bytes(40, 7));
  }
}

// A stop asked for in the middle of a conversion lets it finish; the files
// behind it are not touched.
TEST(MendCommand, StopEndsTheRunBetweenFiles) {
  const long perFile = convertOnFake({{FAKE_FILE, database(NameAndAddress)}}).operations;
  const std::string interrupted = "Interrupted; no further files converted.\n";
  const std::string first = "ADDRESS Folvex file \"A.FVD\" (PEOPLE) has been converted.\n";
  struct {
    long atOperation;
    std::string out;
    bool firstConverted;
  } cases[] = {
      {0, interrupted, false},  // asked for before the first file
      {1, first + interrupted, true},
      {perFile, first + interrupted, true},
  };
  for (const auto& c : cases) {
    FakePlatform sys;
    sys.addFile("A.FVD", database(NameAndAddress));
    sys.addFile("B.FVD", database(PhoneMessage));
    if (c.atOperation == 0)
      sys.requestStop(SIGTERM);
    else
      sys.requestStopAtOperation(c.atOperation, SIGINT);
    const char* args[] = {"fvmend", "*.FVD"};
    runMend(sys, 2, args);
    EXPECT_EQ(sys.out(), c.out) << c.atOperation;
    EXPECT_EQ(sys.file("A.FVD"), c.firstConverted
                                     ? converted(database(NameAndAddress), addressTemplate, STAMP_DATE, STAMP_TIME)
                                     : database(NameAndAddress));
    EXPECT_EQ(sys.file("B.FVD"), database(PhoneMessage)) << c.atOperation;
  }
}

}  // namespace
}  // namespace fv::test
