// The contents of data and key records as the listing prints them.
#include <gtest/gtest.h>

#include <string>

#include "common/format/record.h"
#include "sweep/body_dumps.h"
#include "sweep/calendar_key_line.h"
#include "sweep/record_handlers.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

// Empties the captured output first, so one FakePlatform can serve several dumps in a test and the
// returned copy holds what this dump alone printed.
std::string text(FakePlatform& sys, void (*dump)(Platform&, std::span<const uint8_t>),
                 const Bytes& body) {
  sys.out().clear();
  dump(sys, body);
  return sys.out();
}

TEST(DumpText, WrapsAtTheOldColumns) {
  FakePlatform sys;
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", "\n"},
      {"short", "short\n"},
      {std::string(79, 'a'), std::string(79, 'a') + "\n"},
      {std::string(80, 'a'), std::string(79, 'a') + "\na\n"},
      {std::string(200, 'a'),
       std::string(79, 'a') + "\n" + std::string(80, 'a') + "\n" + std::string(41, 'a') + "\n"},
      // Behind a line end of the text the line breaks after 78.
      {"x\n" + std::string(80, 'b'), "x\n" + std::string(78, 'b') + "\n" + "bb\n"},
  };
  // The first line takes 79 characters and a wrapped one 80, so 200 letters come out as 79 + 80 +
  // 41.
  for (const auto& c : cases) {
    sys.out().clear();
    dumpText(sys, c.in.c_str());
    EXPECT_EQ(sys.out(), c.out) << c.in.size();
  }
}

TEST(DumpHex, TwentySixBytesToALine) {
  FakePlatform sys;
  std::string line26;
  for (int i = 0; i < 26; ++i) line26 += "AB ";
  EXPECT_EQ(text(sys, dumpHex, {}), "\n");
  EXPECT_EQ(text(sys, dumpHex, {0x00, 0x0F, 0xF0}), "00 0F F0 \n");
  // The line ends as soon as its 26th byte is out, and the dump then adds its closing line end. So
  // 26 bytes leave an empty line behind them, while 27 put one byte on a second line.
  EXPECT_EQ(text(sys, dumpHex, Bytes(26, 0xAB)), line26 + "\n\n");
  EXPECT_EQ(text(sys, dumpHex, Bytes(27, 0xAB)), line26 + "\nAB \n");
}

// How the list is decoded is the field-value tests' business; these are
// about the FLD lines.
TEST(DumpFieldValues, OneLinePerValueAsFarAsTheListGoes) {
  FakePlatform sys;
  struct {
    const char* what;
    Bytes body;
    std::string out;
  } cases[] = {
      {"a field number of four digits", {0x83, 0x85, 0x78, 'a', 'b', 'c', 0},
       "  FLD:1925 LEN:003 VAL:abc\n"},
      {"two values, list fills the body", concat({fieldValue(1, "ab"), fieldValue(2, "cd")}),
       "  FLD:001 LEN:002 VAL:ab\n  FLD:002 LEN:002 VAL:cd\n"},
      {"NUL inside a value", concat({fieldValue(1, std::string("ab\0cd", 5)), fieldValue(2, "z")}),
       "  FLD:001 LEN:005 VAL:ab\n  FLD:002 LEN:001 VAL:z\n"},
      {"value longer than 200", fieldValue(3, std::string(300, 'v')),
       "  FLD:003 LEN:300 VAL:" + std::string(200, 'v') + "\n"},
      {"value running past the body", concat({fieldValue(1, "ok"), Bytes{9, 1, 0, 'x'}}),
       "  FLD:001 LEN:002 VAL:ok\n"},
      {"zero byte ends the list", concat({fieldValue(1, "ok"), Bytes{0}, fieldValue(2, "no")}),
       "  FLD:001 LEN:002 VAL:ok\n"},
  };
  // LEN gives the stored length even where VAL shows less: five bytes with a NUL in third place
  // print LEN:005 and "ab", and 300 bytes print LEN:300 and the first 200 of them.
  for (const auto& c : cases) EXPECT_EQ(text(sys, dumpFieldValues, c.body), c.out) << c.what;
}

TEST(DumpFieldValues, ValueWithoutMemoryIsLeftOut) {
  FakePlatform sys;
  // The refused request is the one for the value of field 1. It costs that line alone: the walk
  // goes on to field 2 and gives back the block it took there.
  sys.failAllocation(1);
  EXPECT_EQ(text(sys, dumpFieldValues, concat({fieldValue(1, "a"), fieldValue(2, "b")})),
            "  FLD:002 LEN:001 VAL:b\n");
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

// Which keys are too short is the decoder's business; these are the lines.
TEST(CalendarKey, PrintsEachKeyType) {
  FakePlatform sys;
  struct {
    Bytes key;
    std::string out;
  } cases[] = {
      {{1, 0, 10, 3, 7, 0, 9, 5, 'a'}, " \"SLOT 03/07/1990: 9:05a\"\n"},
      {{2, 0, 20, 12, 31}, " \"TODO 12/31/2000\"\n"},
      {{3, 0, 10, 3, 7, 0, 0x05, 0x00}, " \"BUSY 03/07/1990 MAP:101\"\n"},
      {{3, 0, 10, 3, 7, 0, 0x00, 0x00}, " \"BUSY 03/07/1990 MAP:\"\n"},
      {{9, 0, 10}, " Unknown key type"},
      {{1, 0, 10, 3, 7, 0, 9, 5}, " ** key too short for its type: 8 bytes **\n"},
  };
  for (const auto& c : cases) {
    sys.out().clear();
    {
      // The inner block ends the ListingLine before the output is compared, so whatever its
      // destructor writes is included.
      ListingLine line(sys);
      // The third key byte counts years from 1980: 10 prints as 1990, 20 as 2000. An unknown type
      // leaves its line open, without a line end.
      printCalendarKey(line, c.key);
    }
    EXPECT_EQ(sys.out(), c.out);
  }
}

TEST(CalendarKey, BusyMapDigitsComeLowBitFirst) {
  EXPECT_STREQ(busyMapDigits(5), "101");
  // 6 is binary 110, which read from the low bit gives 0, 1, 1. The digits stop at the highest bit
  // set, so 0x8000 needs all sixteen and 0 gives an empty string.
  EXPECT_STREQ(busyMapDigits(6), "011");
  EXPECT_STREQ(busyMapDigits(0x8000), "0000000000000001");
  EXPECT_STREQ(busyMapDigits(0xFFFF), "1111111111111111");
  EXPECT_STREQ(busyMapDigits(0), "");
}

TEST(PrintStamp, MonthDayYearSince1900AndEvenSeconds) {
  FakePlatform sys;
  RecordHeader header;
  // The date field holds 25 years from 1980, but the stamp prints years from 1900: 80 + 25 = 105.
  header.date = (25 << 9) | (1 << 5) | 2;  // 2 January 2005
  header.time = (23 << 11) | (59 << 5) | 29;
  {
    ListingLine line(sys);
    printStamp(line, header);
  }
  EXPECT_EQ(sys.out(), " DATE:01/02/105  23:59:58");
  sys.out().clear();
  header.date = 0xFFFF;  // nothing is checked: month 15, day 31, 2107
  header.time = 0xFFFF;
  {
    ListingLine line(sys);
    printStamp(line, header);
  }
  EXPECT_EQ(sys.out(), " DATE:15/31/207  31:63:62");
}

// The handlers on a calendar database and on key records that fail.
TEST(KeyRecords, CalendarKeysAndUnreadableKeys) {
  struct {
    const char* what;
    Bytes file;
    bool quiet;
    std::string lines;
  } cases[] = {
      {"calendar slot", FixtureWriter(Calendar).record(Key, {1, 0, 10, 3, 7, 0, 9, 5, 'a'}, 1).bytes(),
       false, "KEY: 0002  id:0001 len:0009 \"SLOT 03/07/1990: 9:05a\"\n"},
      {"unknown type joins the next line",
       FixtureWriter(Calendar).record(Key, {9}, 1).record(Free, {}, 2).bytes(), false,
       "KEY: 0002  id:0001 len:0001 Unknown key typeFREE:0003  id:0002 len:0000\n"},
      {"key cut short, quiet", FixtureWriter(FreeForm).cutShort(Key, 10, 4, 0x1234).bytes(), true,
       " ** couldn't read key value for id1234 **\n"},
      {"key cut short, listed", FixtureWriter(FreeForm).cutShort(Key, 10, 4, 0x1234).bytes(), false,
       "KEY: 0002  id:1234 len:000A ** couldn't read key value for id1234 **\n"},
      {"text key up to its NUL", FixtureWriter(FreeForm).record(Key, {'A', 'B', 0, 'C'}, 1).bytes(),
       false, "KEY: 0002  id:0001 len:0004 \"AB\"\n"},
  };
  for (const auto& c : cases) {
    SwitchFlags flags;
    // Quiet drops the KEY: part of the line but not the message about an unreadable key, as the
    // two cut-short cases show.
    flags.quiet = c.quiet;
    flags.compact = false;
    std::string out = sweepOnFake({{FAKE_FILE, c.file}}, flags).out;
    // The comparison starts behind the Type: line and covers the length of the expected text. With
    // no such line, npos + 1 wraps to 0 and substr starts at the front instead of throwing.
    size_t typeLineEnd = out.find('\n', out.find("Type:"));
    EXPECT_EQ(out.substr(typeLineEnd + 1, c.lines.size()), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace fv::test
