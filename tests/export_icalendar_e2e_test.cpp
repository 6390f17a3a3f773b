// The built fvexport writing iCalendar from calendar databases, read back
// by python3-icalendar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/calendar_key.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "export/code_page.h"
#include "tests/support/content_lines_check.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds the body of a key record: 9 bytes for a Slot, 8 for the other types. Byte 0 is the type,
// byte 2 the years since CALENDAR_BASE_YEAR, then month and day; bytes 1 and 5 stay zero. Nothing
// is checked here, so that a test can ask for month 13 or minute 60 and leave it to the exporter
// to refuse them.
Bytes key(CalendarKeyType type, int year, uint8_t month, uint8_t day, uint8_t hour = 0,
          uint8_t minute = 0, char suffix = ' ') {
  Bytes k(type == Slot ? 9 : 8, 0);
  k[0] = type;
  k[2] = static_cast<uint8_t>(year - CALENDAR_BASE_YEAR);
  k[3] = month;
  k[4] = day;
  if (type == Busy) k[6] = 0x0F;
  // Hour, minute and suffix go into a Slot alone; for the other types these arguments are ignored.
  // Byte 8 exists only in the 9-byte body, so this return must come before the writes below.
  if (type != Slot) return k;
  k[6] = hour;
  k[7] = minute;
  k[8] = static_cast<uint8_t>(suffix);
  return k;
}

// Every byte of the code page, the characters the format reserves, line
// breaks, and 1023 bytes in all.
std::string hardText() {
  std::string text = "First; line, with \\ back\r\nsecond line\n";
  // The counter is wider than a byte because a uint8_t would wrap from 0xFF to 0 and the loop
  // would never end.
  for (unsigned b = 0x80; b <= 0xFF; ++b) text += static_cast<char>(b);
  while (text.size() < 1023) text += " more, text;";
  // The text so far is 38 bytes plus 128, or 166. 72 fillers of 12 bytes bring it to 1030, and
  // this cuts it back to exactly 1023.
  text.resize(1023);
  return text;
}

// Stamped on each record of the diary. With no zone given, the tests expect it back as the DTSTAMP
// 1994-03-10T08:00:00+00:00.
const uint16_t ENTERED_DATE = packDate(1994, 3, 10);
const uint16_t ENTERED_TIME = packTime(8, 0, 0);

// One record of every kind of key, valid and not, with the texts of their ids.
Bytes diary() {
  // The order of the records is part of the expected results. A UID ends in the record's id and
  // its place in the file, counted from 1 over texts and skipped keys too: the to-do of id 3 is
  // the tenth record, hence 3-10. A record put in anywhere but at the end shifts the UIDs behind
  // it.
  FixtureWriter w(Calendar, "DIARY");
  auto add = [&](int16_t kind, const Bytes& body, uint32_t id) {
    w.record({kind, body, id, ENTERED_DATE, ENTERED_TIME});
  };
  add(Key, key(Slot, 1994, 3, 15, 9, 5, 'a'), 1);  // before its text
  add(Base, textBytes(hardText()), 1);
  add(Key, key(Slot, 1994, 3, 15, 12, 0, 'a'), 1);  // midnight
  add(Base, textBytes("Lunch"), 2);
  add(Key, key(Slot, 1994, 3, 16, 12, 30, 'p'), 2);
  add(Key, key(Slot, 1994, 3, 16, 1, 0, 'p'), 2);
  add(Key, key(Slot, 1994, 12, 31, 23, 45, ' '), 2);  // 24-hour, ends next year
  add(Key, key(Slot, 1994, 3, 16, 0, 0, 'p'), 2);     // hour 0: 24-hour clock
  add(Base, textBytes("Send the catalogue"), 3);
  add(Key, key(Todo, 1996, 2, 29), 3);
  add(Key, key(Busy, 1994, 3, 15), 4);
  add(Key, key(Busy, 1994, 3, 16), 4);
  // Five keys share id 5, which has no text. These first four give the four messages about an
  // invalid date or time, in this order, ahead of the one about the short key.
  add(Key, key(Slot, 1994, 13, 1, 9, 0, 'a'), 5);    // no month 13
  add(Key, key(Todo, 1995, 2, 29), 5);               // no leap year
  add(Key, key(Slot, 1994, 3, 1, 24, 0, ' '), 5);    // no hour 24
  add(Key, key(Slot, 1994, 3, 1, 9, 60, ' '), 5);    // no minute 60
  add(Key, Bytes{Slot, 0, 14, 3, 1}, 5);             // too short for a slot
  add(Key, Bytes{9, 0, 14, 3, 1}, 5);                // no known type
  // Must stay the last record: the test of the damaged copy cuts three bytes off the end of the
  // file and expects just this to-do to be lost.
  add(Key, key(Todo, 1994, 4, 1), 6);                // no text
  return w.bytes();
}

// Prints one line for each event or to-do, in the order of the calendar. Splitting the UID at its
// first two dashes leaves id and place, such as 2-5. A date without a time prints as 1996-02-29
// alone, so a wrong value type shows up. The texts are printed in hex, which keeps line breaks and
// characters beyond ASCII from disturbing the comparison, and a missing property prints nothing.
constexpr const char* DUMP_CALENDAR = R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
print("calendar", cal["VERSION"], cal["PRODID"].startswith("-//folvex-tools//fvexport "))
for c in cal.walk():
    if c.name not in ("VEVENT", "VTODO"):
        continue
    when = [c.decoded(p).isoformat() for p in ("DTSTART", "DTEND", "DUE") if p in c]
    texts = [str(c[p]).encode("utf-8").hex() for p in ("SUMMARY", "DESCRIPTION") if p in c]
    print(c.name, str(c["UID"]).split("-", 2)[2], c.decoded("DTSTAMP").isoformat(), *when, *texts)
)";

std::string utf8(const std::string& cp437) {
  std::string out;
  appendUtf8(CodePage::Cp437, bytesOf(cp437), out);
  return out;
}

// The expected SUMMARY and DESCRIPTION in the form dump.py prints them: the first line of the
// text, then all of it, with each CR LF as an LF. A text of one line, such as Lunch, has no LF to
// find, so the same hex appears twice.
std::string textsHex(const std::string& text) {
  std::string lf = utf8(text);
  // Each replacement removes one CR, so the search from the front comes to an end.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  return hexOf(lf.substr(0, lf.find('\n'))) + " " + hexOf(lf);
}

ToolRun exportIn(const TempFolder& folder, const std::vector<std::string>& args) {
  return runTool(FVEXPORT_PATH, args, folder.path());
}

TEST(IcalendarExport, IcalendarReadsAnEventForEverySlotAndAToDoForEveryTodo) {
  if (!pythonHas("icalendar")) GTEST_SKIP() << "no python3-icalendar";
  TempFolder folder;
  folder.write("DIARY.FVD", diary());
  folder.write("dump.py", bytesOf(DUMP_CALENDAR));
  const std::string stamp = "1994-03-10T08:00:00+00:00";
  const std::string hard = textsHex(hardText());
  const std::string lunch = textsHex("Lunch");
  const std::string todo = textsHex("Send the catalogue");
  // Both cases read the same diary. By default a slot lasts 30 minutes and a to-do has only its
  // due date. With 1440 minutes a slot ends at the same time on the next day, and a to-do turned
  // event covers one whole day, its end being the day after: 1996-02-29 to 1996-03-01.
  struct {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{},
       "calendar 2.0 True\n"
       "VEVENT 1-1 " + stamp + " 1994-03-15T09:05:00 1994-03-15T09:35:00 " + hard + "\n"
       "VEVENT 1-3 " + stamp + " 1994-03-15T00:00:00 1994-03-15T00:30:00 " + hard + "\n"
       "VEVENT 2-5 " + stamp + " 1994-03-16T12:30:00 1994-03-16T13:00:00 " + lunch + "\n"
       "VEVENT 2-6 " + stamp + " 1994-03-16T13:00:00 1994-03-16T13:30:00 " + lunch + "\n"
       "VEVENT 2-7 " + stamp + " 1994-12-31T23:45:00 1995-01-01T00:15:00 " + lunch + "\n"
       "VEVENT 2-8 " + stamp + " 1994-03-16T00:00:00 1994-03-16T00:30:00 " + lunch + "\n"
       "VTODO 3-10 " + stamp + " 1996-02-29 " + todo + "\n"
       "VTODO 6-19 " + stamp + " 1994-04-01\n"},
      {{"--slot-minutes", "1440", "--todos-as-events"},
       "calendar 2.0 True\n"
       "VEVENT 1-1 " + stamp + " 1994-03-15T09:05:00 1994-03-16T09:05:00 " + hard + "\n"
       "VEVENT 1-3 " + stamp + " 1994-03-15T00:00:00 1994-03-16T00:00:00 " + hard + "\n"
       "VEVENT 2-5 " + stamp + " 1994-03-16T12:30:00 1994-03-17T12:30:00 " + lunch + "\n"
       "VEVENT 2-6 " + stamp + " 1994-03-16T13:00:00 1994-03-17T13:00:00 " + lunch + "\n"
       "VEVENT 2-7 " + stamp + " 1994-12-31T23:45:00 1995-01-01T23:45:00 " + lunch + "\n"
       "VEVENT 2-8 " + stamp + " 1994-03-16T00:00:00 1994-03-17T00:00:00 " + lunch + "\n"
       "VEVENT 3-10 " + stamp + " 1996-02-29 1996-03-01 " + todo + "\n"
       "VEVENT 6-19 " + stamp + " 1994-04-01 1994-04-02\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    for (const char* word : {"-f", "ics", "-o", "DIARY.ics", "DIARY.FVD"}) args.push_back(word);
    ToolRun run = exportIn(folder, args);
    // Status 1 goes with a complete calendar here, because the diary has keys that cannot be
    // exported. Where every key is good, as in the time-zone test, the status is 0.
    EXPECT_EQ(run.status, 1) << run.err;
    // The rules for content lines are checked on the raw bytes, since the Python reader hands back
    // values already unfolded and unescaped.
    expectContentLineRules(textOf(folder.read("DIARY.ics")));
    EXPECT_EQ(runIn(folder, std::string(DEBIAN_PYTHON) + " dump.py DIARY.ics"), c.expected);
  }
}

TEST(IcalendarExport, SkippedKeysAreSaidWithTheirOffsetsAndCounted) {
  TempFolder folder;
  folder.write("DIARY.FVD", diary());
  ToolRun run = exportIn(folder, {"-f", "ics", "DIARY.FVD"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> lines;
  // Only lines ended by a newline are collected, so a last message without one would be missing
  // from the count below.
  for (size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.err.substr(start, end - start));
  // Four invalid dates or times, one short key and the summary. Busy keys and the key of unknown
  // type get no line of their own; they are only counted in the summary.
  ASSERT_EQ(lines.size(), 6u) << run.err;
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NE(lines[i].find("key whose date or time is no valid one; skipped"), std::string::npos) << lines[i];
  EXPECT_NE(lines[4].find("a calendar key too short for its type; skipped"), std::string::npos);
  // The summary counts what was written, not the records read.
  EXPECT_EQ(lines[5], "fvexport: DIARY.FVD: 6 events, 2 to-dos exported; 2 busy keys not exported; "
                      "1 key of no known type not exported");
  EXPECT_EQ(run.out.find("BUSY"), std::string::npos);
  // A copy that ended early: the keys before the cut, in a whole calendar.
  Bytes cut = diary();
  // Three bytes less leave the last record, the to-do of 1 April, incomplete, while all records
  // before it stay whole.
  cut.resize(cut.size() - 3);
  folder.write("CUT.FVD", cut);
  ToolRun damaged = exportIn(folder, {"-q", "-f", "ics", "CUT.FVD"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find("the record is cut short by the end of the file"), std::string::npos) << damaged.err;
  // The calendar must still be closed properly, right after the to-do of 29 February, now the last
  // component.
  EXPECT_TRUE(damaged.out.ends_with("END:VTODO\r\nEND:VCALENDAR\r\n")) << damaged.out;
  EXPECT_EQ(damaged.out.find("DUE;VALUE=DATE:19940401"), std::string::npos);
  EXPECT_NE(damaged.out.find("DUE;VALUE=DATE:19960229"), std::string::npos);
  // -q keeps the counts of keys left out, and only those.
  run = exportIn(folder, {"-q", "-f", "ics", "DIARY.FVD"});
  EXPECT_NE(run.err.find("fvexport: DIARY.FVD: 6 events"), std::string::npos) << run.err;
}

bool toolsRunNatively() { return std::string_view(FV_TOOL_RUNNER).empty(); }

// Winter and summer time of two zones, and midnight moving to the day before.
TEST(IcalendarExport, TzWritesUtcTimesFromTheZonesOwnRules) {
  if (!pythonHas("icalendar")) GTEST_SKIP() << "no python3-icalendar";
  if (!toolsRunNatively()) GTEST_SKIP() << "the Windows programs have no time-zone database";
  TempFolder folder;
  folder.write("dump.py", bytesOf(DUMP_CALENDAR));
  // The keys carry a zero date and time, yet a DTSTAMP of 10 March is expected for all three, so
  // it has to come from the text record they share.
  folder.write("DIARY.FVD", FixtureWriter(Calendar, "DIARY")
                                .record({Base, textBytes("x"), 1, ENTERED_DATE, ENTERED_TIME})
                                .record({Key, key(Slot, 1994, 3, 15, 9, 5, 'a'), 1, 0, 0})
                                .record({Key, key(Slot, 1994, 7, 1, 0, 30, ' '), 1, 0, 0})
                                .record({Key, key(Todo, 1994, 7, 2), 1, 0, 0})
                                .bytes());
  const std::string x = textsHex("x");
  // Berlin is one hour ahead of UTC in March and two in July, so 00:30 on 1 July becomes 22:30 on
  // 30 June. New York is five hours behind in March and four in July, so 09:05 becomes 14:05 and
  // 00:30 becomes 04:30. The entry stamp is converted too, but the due date of a to-do has no time
  // and stays 2 July in both zones.
  struct {
    std::string zone;
    std::string expected;
  } cases[] = {
      {"Europe/Berlin",
       "calendar 2.0 True\n"
       "VEVENT 1-2 1994-03-10T07:00:00+00:00 1994-03-15T08:05:00+00:00 1994-03-15T08:35:00+00:00 " + x + "\n"
       "VEVENT 1-3 1994-03-10T07:00:00+00:00 1994-06-30T22:30:00+00:00 1994-06-30T23:00:00+00:00 " + x + "\n"
       "VTODO 1-4 1994-03-10T07:00:00+00:00 1994-07-02 " + x + "\n"},
      {"America/New_York",
       "calendar 2.0 True\n"
       "VEVENT 1-2 1994-03-10T13:00:00+00:00 1994-03-15T14:05:00+00:00 1994-03-15T14:35:00+00:00 " + x + "\n"
       "VEVENT 1-3 1994-03-10T13:00:00+00:00 1994-07-01T04:30:00+00:00 1994-07-01T05:00:00+00:00 " + x + "\n"
       "VTODO 1-4 1994-03-10T13:00:00+00:00 1994-07-02 " + x + "\n"},
  };
  for (const auto& c : cases) {
    ToolRun run = exportIn(folder, {"-f", "ics", "--tz", c.zone, "-o", "DIARY.ics", "DIARY.FVD"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string ics = textOf(folder.read("DIARY.ics"));
    // Times written in UTC need no zone definition in the calendar.
    EXPECT_EQ(ics.find("VTIMEZONE"), std::string::npos);
    EXPECT_EQ(runIn(folder, std::string(DEBIAN_PYTHON) + " dump.py DIARY.ics"), c.expected) << c.zone;
  }
  // An unknown zone is refused before anything is written: status 2 and an empty standard output,
  // not a calendar in some other zone.
  ToolRun unknown = exportIn(folder, {"-f", "ics", "--tz", "Mars/Olympus", "DIARY.FVD"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "fvexport: --tz: no time zone 'Mars/Olympus' in this system's database\n");
}

// "id-ordinal summary" of each component, in the order written; "-" for
// one without a text.
std::string keysAndSummaries(const std::string& ics) {
  std::string out, key, summary;
  for (size_t start = 0, end; (end = ics.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = ics.substr(start, end - start);
    // The search begins at offset 8 to pass over the UID's first dash; the next one stands before
    // the id, so what is left is id and place, such as 7-1.
    if (line.starts_with("UID:")) key = line.substr(line.find('-', 8) + 1);
    if (line.starts_with("SUMMARY:")) summary = line.substr(8);
    if (line != "END:VEVENT" && line != "END:VTODO") continue;
    out += (out.empty() ? "" : "\n") + key + " " + (summary.empty() ? "-" : summary);
    // Without this, a component that has no SUMMARY would show the text of the one before it
    // instead of a dash.
    summary.clear();
  }
  return out;
}

// Keys before their texts and far behind them, an id with two texts (the
// later one counts) and one with none: each key gets its own text, in the
// order of the file, and a second file's ids are its own.
TEST(IcalendarExport, EveryKeyMeetsItsTextWhereverItStands) {
  TempFolder folder;
  auto add = [](FixtureWriter& w, int16_t kind, const Bytes& body, uint32_t id) {
    w.record({kind, body, id, ENTERED_DATE, ENTERED_TIME});
  };
  FixtureWriter order(Calendar, "ORDER");
  add(order, Key, key(Slot, 1994, 3, 15, 9, 0, 'a'), 7);  // its text is four records on
  add(order, Base, textBytes("eight"), 8);
  add(order, Key, key(Slot, 1994, 3, 15, 10, 0, 'a'), 8);
  add(order, Base, textBytes("seven"), 7);
  // Id 9 has one text on each side of its key. An exporter that took the text known when it reads
  // the key would write old nine.
  add(order, Base, textBytes("old nine"), 9);
  add(order, Key, key(Todo, 1994, 3, 16), 9);
  add(order, Base, textBytes("new nine"), 9);
  add(order, Base, textBytes("ten"), 10);
  add(order, Base, textBytes("eleven"), 11);
  add(order, Key, key(Slot, 1994, 3, 17, 9, 0, 'a'), 11);
  add(order, Key, key(Slot, 1994, 3, 17, 10, 0, 'a'), 10);
  add(order, Key, key(Slot, 1994, 3, 18, 9, 0, 'a'), 12);
  // The second key of id 7, nine records after its text and twelve after the first key: a text
  // must stay available after its first use.
  add(order, Key, key(Todo, 1994, 3, 19), 7);
  folder.write("ORDER.FVD", order.bytes());
  FixtureWriter again(Calendar, "AGAIN");
  // The id 7 is used again on purpose. A text kept from ORDER.FVD would give seven here instead of
  // late seven; the place in the file starts again at 1 as well.
  add(again, Key, key(Slot, 1994, 3, 15, 9, 0, 'a'), 7);
  add(again, Base, textBytes("late seven"), 7);
  folder.write("AGAIN.FVD", again.bytes());
  ToolRun run = exportIn(folder, {"-q", "-f", "ics", "ORDER.FVD", "AGAIN.FVD"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(keysAndSummaries(run.out),
            "7-1 seven\n8-3 eight\n9-6 new nine\n11-10 eleven\n10-11 ten\n12-12 -\n7-13 seven\n"
            "7-1 late seven");
}

// `fvexport -f ics BIG.FVD | head -1`: the reader goes, the exporter ends
// quietly.
TEST(IcalendarExport, AReaderThatGoesAwayEndsTheExportQuietly) {
  if (!toolsRunNatively()) GTEST_SKIP() << "pipes of the tool runner differ";
  TempFolder folder;
  FixtureWriter w(Calendar, "BIG");
  // 80,000 records make far more output than a pipe holds, so the exporter is still writing when
  // head has gone. The day, 1 + n % 28, stays between 1 and 28 and is valid in any month.
  for (uint32_t n = 1; n <= 40000; ++n) {
    w.record({Base, textBytes("Appointment " + std::to_string(n)), n, ENTERED_DATE, ENTERED_TIME});
    w.record({Key, key(Slot, 1994, 3, static_cast<uint8_t>(1 + n % 28), 9, 0, 'a'), n, ENTERED_DATE,
              ENTERED_TIME});
  }
  folder.write("BIG.FVD", w.bytes());
  std::string tool = FVEXPORT_PATH;
  // PIPESTATUS is a feature of bash and holds the status of each program in the last pipeline, so
  // it is read right after it; $? would give that of head. An exporter killed by the broken pipe
  // would show as 141. The path of the tool comes in as $0, which spares quoting it inside the
  // script.
  runIn(folder, "bash -c '\"$0\" -f ics BIG.FVD 2>err.txt | head -1 >first.txt; "
                "echo ${PIPESTATUS[0]} >status.txt' '" + tool + "'");
  EXPECT_EQ(textOf(folder.read("status.txt")), "0\n");
  EXPECT_EQ(textOf(folder.read("err.txt")), "");
  EXPECT_EQ(textOf(folder.read("first.txt")), "BEGIN:VCALENDAR\r\n");
}

// Each case must end with status 2. DIARY.FVD itself is a good input, so in the last three cases
// it is the options that are refused; 0 minutes lies just below the accepted range, whose upper
// end, 1440, is used in the first test.
TEST(IcalendarExport, OtherDatabasesAndOptionsOfOtherFormatsAreRefused) {
  TempFolder folder;
  folder.write("DIARY.FVD", diary());
  folder.write("BOOK.FVD", FixtureWriter(NameAndAddress, "FRIENDS").bytes());
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-f", "ics", "BOOK.FVD"}, "fvexport: BOOK.FVD: is no calendar database (type 102)"},
      {{"--slot-minutes", "60", "DIARY.FVD"}, "fvexport: --slot-minutes works with iCalendar output only"},
      {{"-f", "ics", "--slot-minutes", "0", "DIARY.FVD"}, "fvexport: --slot-minutes takes a number of minutes from 1 to 1440, not '0'"},
      {{"-f", "vcard", "--todos-as-events", "DIARY.FVD"}, "fvexport: --todos-as-events works with iCalendar output only"},
  };
  for (const auto& c : cases) {
    ToolRun run = exportIn(folder, c.args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
}

}  // namespace
}  // namespace fv::test
