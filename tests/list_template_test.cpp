// The cleaner's listing of template records.
#include "sweep/list_template.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "common/format/builtin_templates.h"
#include "common/format/bytes.h"
#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/format/template_def.h"
#include "sweep/record_handlers.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/open_file.h"

namespace fv::test {
namespace {

Bytes build(const TemplateLayout& layout, const TemplateWindow& window) {
  return templateDefBytes(layout, window);
}

// A null help still gives an empty Help line in the whole listing; the line is missing only when
// the help could not be copied or lies beyond a cut body.
const MenuItem CHOICES[] = {{"Yes", "Say yes"}, {"No", nullptr}};
const MenuItem INPUT_HELP[] = {{"", "Type it"}};
// The three fields take the three ways a field is printed: a text with its string, an input with
// its name and one item, a select with an item for each choice. The text field's "Name:" is the
// first string behind the field descriptions, which the cut pool test relies on.
const FieldDesc SAMPLE_FIELDS[] = {
    {FieldKind::Text, 0, 0, 1, 2, 0, 0, nullptr, 1, "Name:", nullptr},
    {FieldKind::Input, 3, KEY_PART_BIT, 1, 8, 20, 1, INPUT_HELP, 1, nullptr, "who"},
    {FieldKind::Select, 4, 0, 2, 1, 1, 1, CHOICES, 2, nullptr, nullptr},
};
const TemplateLayout SAMPLE_LAYOUT{{-2, UserDefinedTemplate, 0}, 3, SAMPLE_FIELDS, {}};
const TemplateWindow SAMPLE_WINDOW{{0, 0, 0}, 12, 40, {12, 40, 1, 0}};
// Offset of the first string in the sample's body: the strings follow the head and the three field
// descriptions. Adding a field to SAMPLE_FIELDS means raising the 3 here too.
constexpr size_t SAMPLE_POOL = TEMPLATE_HEAD_SIZE + 3 * FIELD_DESC_SIZE;

// The sample form under a name of its own.
Bytes sample(std::string_view name = "FORM") {
  // The name is copied without a NUL. A short one such as "FORM" ends at the zero bytes already
  // there, while one of 21 letters fills the whole field and leaves no end mark. The copy never
  // makes the body longer.
  Bytes body = build(SAMPLE_LAYOUT, SAMPLE_WINDOW);
  std::copy(name.begin(), name.end(), body.begin() + TD_NAME);
  return body;
}

// Takes the body by value, so the caller's bytes stay as they were and the calls can be nested, as
// in cutTo(withWord(sample(...), ...), 20).
Bytes withWord(Bytes body, size_t offset, int16_t value) {
  putI16(body, offset, value);
  return body;
}

Bytes cutTo(Bytes body, size_t length) {
  body.resize(length);
  return body;
}

// `length` zero bytes but for the field count.
Bytes headWithCount(int16_t fieldCount, size_t length) {
  return withWord(Bytes(length, 0), TD_FIELD_COUNT, fieldCount);
}

const std::string SAMPLE_HEAD =
    "Template name: \"FORM\"\n"
    "Window rows: 12, Window columns: 40\tNumber of fields: 3\n\n";
const std::string SAMPLE_TEXT_FIELD =
    "Field #:1, Field id #:0, Type: TEXT\n"
    "Base row: 1, Base column: 2, Field width: 0, Field height: 0\n"
    "Text: \"Name:\"\n\n";
// The item's label repeats the field name and its help is empty: the "Type it" of INPUT_HELP is
// not expected anywhere in the listing.
const std::string SAMPLE_INPUT_FIELD =
    "Field #:2, Field id #:3, Type: INPUT, This field is part of the key.\n"
    "Base row: 1, Base column: 8, Field width: 20, Field height: 1\n"
    "Field name: \"who\"\n"
    "Hmitem #:1\nLabel: \"who\"\nHelp: \"\"\n\n";
const std::string SAMPLE_SELECT_HEAD =
    "Field #:3, Field id #:4, Type: SELECT\n"
    "Base row: 2, Base column: 1, Field width: 1, Field height: 1\n"
    "Field name: \"\"\n";
const std::string SAMPLE_SELECT_ITEMS =
    "Hmitem #:1\nLabel: \"Yes\"\nHelp: \"Say yes\"\n"
    "Hmitem #:2\nLabel: \"No\"\nHelp: \"\"\n\n";

std::string head(std::string_view name, int rows, int columns, int fields) {
  return "Template name: \"" + std::string(name) + "\"\nWindow rows: " + std::to_string(rows) +
         ", Window columns: " + std::to_string(columns) +
         "\tNumber of fields: " + std::to_string(fields) + "\n\n";
}

const std::string CORRUPTED = "\nError: This template definition is corrupted.\n";

// A packed DOS date: years since 1980 from bit 9 up, the month from bit 5, then the day. Here 1980
// + 10 gives 1990, listed as 03/15/90.
constexpr uint16_t DATE_1990_03_15 = (10 << 9) | (3 << 5) | 15;
// The low five bits count steps of two seconds, so the 4 is listed as 08.
constexpr uint16_t TIME_14_30_08 = (14 << 11) | (30 << 5) | 4;

// -s, or -s -t: the TEMP line without the body.
SwitchFlags lineOnly(bool stamps = false) {
  SwitchFlags flags;
  flags.quiet = false;
  flags.showStamps = stamps;
  return flags;
}

// Leaves quiet at its default, so that -d is asked for without -s.
SwitchFlags quietDump() {
  SwitchFlags flags;
  flags.dumpTemplates = true;
  return flags;
}

// The length is in hexadecimal, padded to four digits: a declared 64 is expected as 0040. The 0012
// is the id 0x12 that list() puts in the header.
std::string tempLine(uint16_t length) {
  char line[40];
  std::snprintf(line, sizeof line, "TEMP:0005  id:0012 len:%04X\n", length);
  return line;
}

const std::string NO_BUFFER = " ** no memory available for key for id:0012**\n";
const std::string CANNOT_READ = " ** couldn't read key value for id0012 **\n";

// Some bytes stand in front of the record, which the cursor walks from.
const Bytes LEAD(7, 0xEE);

// One call of list() and the output expected from it. The members behind `out` have defaults that
// mean an undisturbed run, so a case names only what it disturbs.
struct ListCase {
  const char* what;
  SwitchFlags flags;
  Bytes body;       // what the file holds of the body
  std::string out;  // what the listing prints
  int length = -1;  // the declared length, when it is not the body's
  bool noBuffer = false;
  long failAllocation = 0;
  bool failRead = false;
};

// Lists the record at the cursor and checks that nothing is left on the
// heap. A failing read is the body's: the cursor has read the header.
std::string list(const ListCase& c) {
  // A declared length larger than the body makes a record cut short: 64 declared over 10 bytes
  // held leaves the file 54 bytes too small.
  uint16_t length = static_cast<uint16_t>(c.length < 0 ? c.body.size() : c.length);
  FakePlatform sys;
  RecordHeader header{0x12, Template, length, DATE_1990_03_15, TIME_14_30_08};
  std::array<uint8_t, RECORD_HEADER_SIZE> headerBytes{};
  encodeRecordHeader(header, headerBytes);
  Bytes bytes = LEAD;
  bytes.insert(bytes.end(), headerBytes.begin(), headerBytes.end());
  bytes.insert(bytes.end(), c.body.begin(), c.body.end());
  sys.addFile("T.FVD", bytes);
  std::unique_ptr<File> file = openFile(sys, "T.FVD", OpenMode::ReadOnly);
  RecordCursor cursor(*file, static_cast<int64_t>(bytes.size()), static_cast<uint32_t>(LEAD.size()));
  StreamStep step = cursor.next();
  // A body cut short is a valid start too, since the listing itself has to report it.
  EXPECT_TRUE(step == StreamStep::Record || step == StreamStep::BodyCutShort) << c.what;
  // Armed only now, with the file open and the header read, so that the failure is met by the
  // listing and not by this set-up.
  if (c.failAllocation != 0) sys.failAllocation(c.failAllocation);
  if (c.failRead) sys.failNth(FileOp::Read, 2);
  SweepContext ctx{sys, c.flags, FileHeader{}};
  // The byte added to the length keeps the buffer from being empty when the declared length is 0.
  // An empty vector may return a null data(), and null is how a case says that there is no buffer.
  Bytes buffer(length + 1u, 0);
  listTemplateRecord(ctx, cursor, c.noBuffer ? nullptr : buffer.data());
  EXPECT_EQ(sys.liveBlocks(), 0u) << c.what;
  return sys.out();
}

TEST(ListTemplateRecord, PrintsAsTheSwitchesAsk) {
  // The length in the TEMP line is taken from the built body, so these cases hold when the sample
  // form changes its size.
  const uint16_t sampleLength = static_cast<uint16_t>(sample().size());
  const std::string sampleLine = tempLine(sampleLength);
  // The cases show how far a listing gets before it stops. Without a buffer or a readable body,
  // the message follows the TEMP line directly. A corrupted body still has its head printed first.
  // When an item count is 0, or memory runs out for the field array or the select's table, the
  // head stands alone: not even the sound text field in front is printed. A help that could not be
  // copied costs only its own line.
  ListCase cases[] = {
      {"quiet prints nothing, even with -d", quietDump(), sample(), ""},
      {"quiet with a body cut short", quietDump(), Bytes(10, 0), "", 64},
      {"quiet without a buffer", quietDump(), sample(), "", -1, true},
      {"-s without -d: the TEMP line only", lineOnly(), sample(), sampleLine},
      {"-s -t adds the stamp", lineOnly(true), Bytes(64, 0),
       "TEMP:0005  id:0012 len:0040 DATE:03/15/90  14:30:08\n"},
      {"-d lists every field", listingBodies(), sample(),
       sampleLine + SAMPLE_HEAD + SAMPLE_TEXT_FIELD + SAMPLE_INPUT_FIELD + SAMPLE_SELECT_HEAD +
           SAMPLE_SELECT_ITEMS},
      {"no buffer", listingBodies(), sample(), sampleLine + NO_BUFFER, -1, true},
      {"body cut short", listingBodies(), Bytes(10, 0), tempLine(64) + CANNOT_READ, 64},
      {"read failed", listingBodies(), sample(), sampleLine + CANNOT_READ, -1, false, 0, true},
      {"corrupted", listingBodies(), headWithCount(2, 100),
       tempLine(100) + head("", 0, 0, 2) + CORRUPTED},
      {"106 bytes are short of two fields", listingBodies(), headWithCount(2, 106),
       tempLine(106) + head("", 0, 0, 2) + CORRUPTED},
      {"empty body", listingBodies(), {}, tempLine(0) + head("", 0, 0, 0) + CORRUPTED},
      {"fieldCount 0", listingBodies(), headWithCount(0, 63), tempLine(63) + head("", 0, 0, 0)},
      {"fieldCount negative", listingBodies(), headWithCount(-1, 63),
       tempLine(63) + head("", 0, 0, -1)},
      {"itemCount 0 prints no field", listingBodies(),
       withWord(sample(), TD_FIELDS + FIELD_DESC_SIZE + FD_ITEM_COUNT, 0),
       sampleLine + SAMPLE_HEAD},
      {"out of memory for the field array", listingBodies(), sample(), sampleLine + SAMPLE_HEAD,
       -1, false, 1},
      {"out of memory for the select's table", listingBodies(), sample(),
       sampleLine + SAMPLE_HEAD, -1, false, 5},
      {"a help that could not be copied is left out", listingBodies(), sample(),
       sampleLine + SAMPLE_HEAD + SAMPLE_TEXT_FIELD + SAMPLE_INPUT_FIELD + SAMPLE_SELECT_HEAD +
           "Hmitem #:1\nLabel: \"Yes\"\nHmitem #:2\nLabel: \"No\"\nHelp: \"\"\n\n",
       -1, false, 7},
  };
  for (const ListCase& c : cases) EXPECT_EQ(list(c), c.out) << c.what;
}

TEST(DumpTemplateDef, AnUnknownKindHasATypeTextOfItsOwn) {
  // The first word of a field description is its kind, and 7 is none of the known ones. The common
  // lines are still expected, but no text, field name or items behind them.
  Bytes body = withWord(headWithCount(1, TEMPLATE_HEAD_SIZE + FIELD_DESC_SIZE), TD_FIELDS, 7);
  putI16(body, TD_FIELDS + FD_ROW, 3);
  FakePlatform sys;
  dumpTemplateDef(sys, body);
  EXPECT_EQ(sys.out(), head("", 0, 0, 1) +
                           "Field #:1, Field id #:0, Type: UNKNOWN\n"
                           "Base row: 3, Base column: 0, Field width: 0, Field height: 0\n\n");
}

// A head cut short or a name without its NUL prints what the body holds
// and nothing from beyond it; the sanitizer build watches the reads.
TEST(DumpTemplateDef, NeverReadsBeyondTheBody) {
  // Numbers that lie beyond the cut are expected as 0. Twenty bytes still hold the rows, the
  // columns and two letters of the name, hence "AB", 12 and 7 with a field count of 0. Seven bytes
  // hold none of these whole. The error follows in both although the count reads as 0, for the
  // head itself is incomplete.
  struct {
    const char* what;
    Bytes body;
    std::string out;
  } cases[] = {
      {"name without NUL in its 21 bytes", sample(std::string(21, 'N')),
       head(std::string(21, 'N'), 12, 40, 3) + SAMPLE_TEXT_FIELD + SAMPLE_INPUT_FIELD +
           SAMPLE_SELECT_HEAD + SAMPLE_SELECT_ITEMS},
      {"body ends inside the name", cutTo(withWord(sample("ABCD"), TD_COLUMNS, 7), 20),
       head("AB", 12, 7, 0) + CORRUPTED},
      {"body ends inside the window", cutTo(sample(), 7), head("", 0, 0, 0) + CORRUPTED},
  };
  for (const auto& c : cases) {
    FakePlatform sys;
    // cutTo() only lowers the size and may keep the larger block. An exact copy lets the block end
    // with the body, so that a read one byte too far leaves the block instead of finding old bytes
    // there.
    Bytes exact(c.body);
    exact.shrink_to_fit();
    dumpTemplateDef(sys, exact);
    EXPECT_EQ(sys.out(), c.out) << c.what;
  }
}

TEST(DumpTemplateDef, APoolCutShortPrintsWhatItHolds) {
  FakePlatform sys;
  // Three bytes of the pool remain, the "Nam" of "Name:". Every later string is out of reach: the
  // input's field name comes out empty, its label line is gone, and the select's two items have
  // neither label nor help.
  Bytes body = cutTo(sample(), SAMPLE_POOL + 3);
  body.shrink_to_fit();
  dumpTemplateDef(sys, body);
  EXPECT_EQ(sys.out(),
            SAMPLE_HEAD +
                "Field #:1, Field id #:0, Type: TEXT\n"
                "Base row: 1, Base column: 2, Field width: 0, Field height: 0\n"
                "Text: \"Nam\"\n\n"
                "Field #:2, Field id #:3, Type: INPUT, This field is part of the key.\n"
                "Base row: 1, Base column: 8, Field width: 20, Field height: 1\n"
                "Field name: \"\"\n"
                "Hmitem #:1\nHelp: \"\"\n\n" +
                SAMPLE_SELECT_HEAD + "Hmitem #:1\nHmitem #:2\n\n");
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

std::string listBuiltin(const BuiltinTemplate& form) {
  // The last member, the expected output, is left empty because list() does not look at it; the
  // callers check the returned text themselves.
  return list({"a built-in form", listingBodies(), templateDefBytes(form.layout, form.window), ""});
}

TEST(ListTemplateRecord, TheAddressFormAsTheConverterAppendsIt) {
  // The length 063C is 1,596 bytes. Only the start, two fields in the middle and the end are
  // compared.
  std::string out = listBuiltin(addressTemplate);
  EXPECT_TRUE(out.starts_with("TEMP:0005  id:0012 len:063C\n" + head("", 15, 41, 30) +
                              "Field #:1, Field id #:0, Type: TEXT\n"
                              "Base row: 1, Base column: 1, Field width: 0, Field height: 0\n"
                              "Text: \"Person:\"\n\n"))
      << out.substr(0, 300);
  // The blank line in front and the "Field #:14," behind pin the field on both sides, so an extra
  // or a missing line fails the search. The field's number is its place in the form, here 13, and
  // differs from its id, here 1.
  EXPECT_NE(out.find("\n\nField #:13, Field id #:1, Type: INPUT, This field is part of the key.\n"
                     "Base row: 1, Base column: 10, Field width: 30, Field height: 1\n"
                     "Field name: \"\"\nHmitem #:1\nLabel: \"\"\nHelp: \"\"\n\n"
                     "Field #:14,"),
            std::string::npos);
  EXPECT_NE(out.find("\n\nField #:18, Field id #:7, Type: SELECT\n"
                     "Base row: 6, Base column: 1, Field width: 1, Field height: 1\n"
                     "Field name: \"\"\n"
                     "Hmitem #:1\nLabel: \"Home\"\nHelp: \"This is the person's HOME phone number\"\n"
                     "Hmitem #:2\nLabel: \"Office\"\n"
                     "Help: \"This is the person's OFFICE phone number\"\n"
                     "Hmitem #:3\nLabel: \"Data\"\nHelp: \"This is the person's DATA phone number\"\n"
                     "Hmitem #:4\nLabel: \"Other\"\nHelp: \"None of the above\"\n\n"
                     "Field #:19,"),
            std::string::npos);
  // Compared as the end of the output, which also shows that nothing is printed behind the
  // thirtieth field.
  EXPECT_TRUE(out.ends_with("Field #:30, Field id #:11, Type: INPUT\n"
                            "Base row: 10, Base column: 1, Field width: 39, Field height: 4\n"
                            "Field name: \"\"\nHmitem #:1\nLabel: \"\"\nHelp: \"\"\n\n"));
}

TEST(ListTemplateRecord, TheMessagesFormAsTheConverterAppendsIt) {
  std::string out = listBuiltin(messagesTemplate);
  EXPECT_TRUE(out.starts_with("TEMP:0005  id:0012 len:05E3\n" + head("", 17, 72, 32)));
  // The last field has to be there and no thirty-third after it: the listing stops at the count of
  // 32 given in the head.
  EXPECT_NE(out.find("Field #:32, Field id #:1, Type: INPUT\n"), std::string::npos);
  EXPECT_EQ(out.find("Field #:33"), std::string::npos);
}

}  // namespace
}  // namespace fv::test
