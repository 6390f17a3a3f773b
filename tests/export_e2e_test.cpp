// The built fvexport on small databases, its output read back by python3,
// jq and sqlite3.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const uint16_t MAY_DAY = packDate(1994, 5, 1);
const uint16_t NOON = packTime(12, 0, 0);

// A name-and-address book that was never converted: the built-in form
// names its columns. Field 40 is in no field of the form.
Bytes addressBook() {
  // Holds one value for each thing that tends to go wrong: a leading zero, a line break inside a
  // value, and a number the form lacks.
  Bytes ann = concat({fieldValue(1, "Ann Smith"), fieldValue(8, "0221"), fieldValue(9, "555-1234"),
                      fieldValue(11, "line one\r\nline two"), fieldValue(40, "stray"), Bytes{0}});
  // Quotes and a comma in one value need both kinds of care in CSV. "Office" goes to the choice
  // field, whose column is named by its labels.
  Bytes bob = concat({fieldValue(1, "Bob \"B\" Jones, Jr."), fieldValue(7, "Office"), Bytes{0}});
  // Bob is the fourth record, as the key and the free record count too, so the exported ordinals
  // are 1 and 4. His date and time of 0 make no valid stamp, since month 0 doesn't exist.
  return FixtureWriter(NameAndAddress, "FRIENDS")
      .record({Base, ann, 1, MAY_DAY, NOON})
      .record(Key, textBytes("SMITH"), 1)
      .record(Free, Bytes(10, 0))
      .record({Base, bob, 2, 0, 0})
      .bytes();
}

// Runs the exporter inside the folder, so file names in the arguments, the rows and the messages
// are the bare names the tests compare.
ToolRun exportIn(const TempFolder& folder, const std::vector<std::string>& args) {
  return runTool(FVEXPORT_PATH, args, folder.path());
}

bool toolsRunNatively() { return std::string_view(FV_TOOL_RUNNER).empty(); }

TEST(ExportTool, JsonLinesNameTheFormsFieldsAndKeepWhatNoFieldTakes) {
  if (!installed("jq")) GTEST_SKIP() << "no jq";
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  ToolRun run = exportIn(folder, {"BOOK.FVD", "-o", "book.jsonl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // The summary counts two records though the file has four: keys and free records are left out
  // unless --include asks for them.
  EXPECT_EQ(run.err,
            "fvexport: BOOK.FVD: 1 value has no field of the form; it is under \"unmatched\"\n"
            "fvexport: BOOK.FVD: 1 record has no valid date and time; its stamp is null\n"
            "fvexport: BOOK.FVD: 2 records exported\n");
  // Ann's record starts at 48 and takes 12 bytes of header and 60 of values, up to 120; the key
  // takes 12 + 5 and the free record 12 + 10, so Bob's starts at 159. jq shows null for a missing
  // key as well, so the nulls here don't tell whether a key is absent.
  EXPECT_EQ(runIn(folder, "jq -c '[.ordinal, .offset, .id, .kind, .stamp, .stamp_words, .fields, "
                          ".unmatched]' book.jsonl"),
            "[1,48,1,\"data\",\"1994-05-01T12:00:00\",null,{\"Person\":\"Ann Smith\",\"Area "
            "Code\":\"0221\",\"Phone Number\":\"555-1234\",\"Comments\":\"line one\\r\\nline "
            "two\"},[{\"field\":40,\"value\":\"stray\"}]]\n"
            "[4,159,2,\"data\",null,\"0x0000 0x0000\",{\"Person\":\"Bob \\\"B\\\" Jones, Jr.\","
            "\"Home/Office/Data/Other\":\"Office\"},null]\n");
}

// The warning of a value no field takes says where each format put it.
TEST(ExportTool, TheStrayValuesWarningNamesWhereTheFormatPutsThem) {
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  const std::pair<const char*, const char*> cases[] = {
      {"jsonl", "\"unmatched\""},
      {"csv", "the \"field N\" columns"},
      {"vcard", "the card's NOTE"},
  };
  for (const auto& [format, place] : cases) {
    ToolRun run = exportIn(folder, {"-f", format, "BOOK.FVD"});
    EXPECT_EQ(run.status, 0) << format;
    // Looked for anywhere in the messages, since the one about Bob's stamp and the summary come
    // along with it.
    EXPECT_NE(run.err.find("1 value has no field of the form; it is under " + std::string(place) + "\n"),
              std::string::npos)
        << format << ": " << run.err;
  }
}

// Converting a file changes nothing of its data rows.
TEST(ExportTool, AFileAndItsConversionGiveTheSameRows) {
  // Two folders let both files have the same name. The rows carry the file name, so different
  // names would make them differ.
  TempFolder before, after;
  before.write("BOOK.FVD", addressBook());
  after.write("BOOK.FVD", addressBook());
  ASSERT_EQ(runTool(FVMEND_PATH, {"BOOK.FVD"}, after.path()).status, 0);
  // Shows that the conversion did change the file; otherwise the comparison below would be of a
  // file with itself.
  ASSERT_NE(after.read("BOOK.FVD"), before.read("BOOK.FVD"));
  for (const char* format : {"jsonl", "csv"}) {
    ToolRun a = exportIn(before, {"-q", "-f", format, "BOOK.FVD"});
    ToolRun b = exportIn(after, {"-q", "-f", format, "BOOK.FVD"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    // Two empty outputs would be equal too.
    EXPECT_FALSE(a.out.empty());
    // The rows are compared whole, with ordinal and offset, so a conversion that moved a data
    // record would fail here.
    EXPECT_EQ(a.out, b.out) << format;
  }
}

// The values the exporter gives are the ones the cleaner's listing shows.
TEST(ExportTool, TheValuesAreTheOnesTheListingShows) {
  if (!installed("jq")) GTEST_SKIP() << "no jq";
  TempFolder folder;
  // The second value numbered 1 has no field left in the form and 40 has none at all, so both come
  // out under "unmatched" and must still be in the listing.
  Bytes carol = concat({fieldValue(1, "Carol"), fieldValue(3, "12 High St"), fieldValue(8, "030"),
                        fieldValue(40, "stray"), fieldValue(1, "second name"), Bytes{0}});
  folder.write("BOOK.FVD", FixtureWriter(NameAndAddress).record(Base, carol, 1)
                               .record(Base, concat({fieldValue(5, "10115"), Bytes{0}}), 2)
                               .bytes());
  ToolRun listing = runTool(FVSWEEP_PATH, {"BOOK.FVD", "-s", "-b", "-c"}, folder.path());
  std::vector<std::string> listed;
  // Takes what follows each "VAL:" up to the end of its line; the 4 is the length of that mark. A
  // line break inside a value would cut it short, so the values of this test have none.
  for (size_t at = listing.out.find("VAL:"); at != std::string::npos; at = listing.out.find("VAL:", at)) {
    size_t end = listing.out.find('\n', at);
    listed.push_back(listing.out.substr(at + 4, end - at - 4));
    at = end;
  }
  ASSERT_EQ(exportIn(folder, {"-q", "-o", "book.jsonl", "BOOK.FVD"}).status, 0);
  // The second record has no unmatched values, and "// []" puts an empty list in place of the null
  // that jq couldn't step through.
  std::string values = runIn(folder, "jq -r '(.fields[]), (.unmatched // [] | .[].value)' book.jsonl");
  std::vector<std::string> exported;
  for (size_t at = 0, end; (end = values.find('\n', at)) != std::string::npos; at = end + 1)
    exported.push_back(values.substr(at, end - at));
  // The listing follows the order of the record, while the query gives the form's fields first and
  // the strays after them, so both are sorted before they are compared.
  std::sort(listed.begin(), listed.end());
  std::sort(exported.begin(), exported.end());
  // Five values of the first record and one of the second. Without this, two empty lists would
  // pass.
  EXPECT_EQ(listed.size(), 6u);
  EXPECT_EQ(exported, listed);
}

TEST(ExportTool, CsvReadsBackInPythonAndSqliteCellForCell) {
  if (!installed("python3") || !installed("sqlite3")) GTEST_SKIP() << "no python3 or sqlite3";
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  ASSERT_EQ(exportIn(folder, {"-f", "csv", "-q", "-o", "book.csv", "BOOK.FVD"}).status, 0);
  // DictReader looks cells up by heading, so a misnamed column fails the script as surely as a
  // wrong value does.
  folder.write("cells.py", bytesOf(R"(
import csv
with open("book.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
for row in rows:
    print(repr((row["ordinal"], row["Person"], row["Area Code"], row["Comments"], row["field 40"])))
)"));
  EXPECT_EQ(runIn(folder, "python3 cells.py"),
            "('1', 'Ann Smith', '0221', 'line one\\r\\nline two', 'stray')\n"
            "('4', 'Bob \"B\" Jones, Jr.', '', '', '')\n");
  // 18 is 8 + 2 + 8: both characters of the line break are counted. The import keeps cells as
  // text, which saves the zero of 0221, and Bob's missing values are empty text of length 0.
  EXPECT_EQ(runIn(folder, "sqlite3 :memory: '.import --csv book.csv t' "
                          "'select \"Area Code\", length(Comments) from t order by ordinal'"),
            "0221|18\n|0\n");
}

TEST(ExportTool, CodePageTextAndCalendarKeysComeOutDecoded) {
  if (!installed("jq")) GTEST_SKIP() << "no jq";
  TempFolder folder;
  // In code page 437 the bytes 14, 15 and 81 hex are the paragraph mark, the section mark and u
  // with two dots. The text ends at the zero, so the x after it must not appear.
  folder.write("NOTES.FVD", FixtureWriter(FreeForm).record(Base, {0x14, 0x15, 0x81, 'A', 0, 'x'}, 1)
                                .bytes());
  // A year byte counts from 1980: 44, 3, 15 is 2024-03-15. 14, 13, 40 has a month 13, and 45, 2,
  // 29 is a 29 February in 2025, which is no leap year. These two give a null date with the raw
  // bytes in hex beside it. The first byte picks the type, and 9 is none of the known ones.
  folder.write("CAL.FVD", FixtureWriter(Calendar)
                              .record(Key, {1, 0, 44, 3, 15, 0, 9, 30, 'a'}, 1)
                              .record(Base, textBytes("Dentist"), 1)
                              .record(Key, {2, 0, 14, 13, 40}, 2)
                              .record(Key, {3, 0, 45, 2, 29, 0, 0x0F, 0x00}, 3)
                              .record(Key, {9, 0, 44, 3, 15}, 4)
                              .bytes());
  ASSERT_EQ(exportIn(folder, {"-q", "-o", "notes.jsonl", "NOTES.FVD"}).status, 0);
  EXPECT_EQ(runIn(folder, "jq -r .text notes.jsonl"), "\u00b6\u00a7\u00fcA\n");
  ASSERT_EQ(exportIn(folder, {"-q", "-i", "keys", "-o", "cal.jsonl", "CAL.FVD"}).status, 0);
  // The busy bytes 0F 00 are read low byte first, hence "000f".
  EXPECT_EQ(runIn(folder, "jq -c 'select(.kind == \"key\") | .calendar' cal.jsonl"),
            "{\"type\":\"slot\",\"date\":\"2024-03-15\",\"hour\":9,\"minute\":30,\"suffix\":\"a\"}\n"
            "{\"type\":\"todo\",\"date\":null,\"date_bytes\":\"0e0d28\"}\n"
            "{\"type\":\"busy\",\"date\":null,\"date_bytes\":\"2d021d\",\"busy\":\"000f\"}\n"
            "{\"type\":\"unknown\",\"date\":null}\n");
}

TEST(ExportTool, DamageIsSaidWithItsOffsetAndStrictLeavesNoFile) {
  TempFolder folder;
  // One whole record comes first, so that there is something to export before the damage.
  Bytes damaged = FixtureWriter(FreeForm).record(Base, textBytes("kept"), 1).cutShort(Base, 50, 5).bytes();
  folder.write("BAD.FVD", damaged);
  ToolRun run = exportIn(folder, {"-q", "BAD.FVD"});
  // Status 1 means that output was written but something was wrong with the file; 2 means that
  // nothing was exported.
  EXPECT_EQ(run.status, 1);
  // -q silences the count of exported records, not the warnings. The damaged record starts at 48 +
  // 12 + 4 = 64.
  EXPECT_EQ(run.err,
            "fvexport: BAD.FVD: offset 64: the record is cut short by the end of the file\n"
            "fvexport: BAD.FVD: 1 record has no valid date and time; its stamp is null\n");
  EXPECT_NE(run.out.find("\"text\":\"kept\""), std::string::npos);

  ToolRun strict = exportIn(folder, {"-q", "--strict", "-o", "out.jsonl", "BAD.FVD"});
  EXPECT_EQ(strict.status, 2);
  std::vector<std::string> left;
  // Lists the whole folder and doesn't just look for out.jsonl, so that a temporary file left
  // behind under another name is found too.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"BAD.FVD"});
  EXPECT_EQ(folder.read("BAD.FVD"), damaged);
}

// A damaged last template is passed over for the one before it.
TEST(ExportTool, ADamagedTemplateIsSaidAndAnEarlierOneServes) {
  TempFolder folder;
  Bytes good = templateDefBytes(addressTemplate.layout, addressTemplate.window);
  Bytes damaged = good;
  damaged.resize(80);  // the field array no longer fits
  // The damaged template comes last, behind the data, so the search must go back past it to the
  // first record.
  folder.write("T.FVD", FixtureWriter(UserDefinedTemplate)
                            .record(Template, good, 1)
                            .record({Base, concat({fieldValue(1, "Ann"), Bytes{0}}), 2, MAY_DAY, NOON})
                            .record(Template, damaged, 3)
                            .bytes());
  ToolRun run = exportIn(folder, {"-q", "T.FVD"});
  EXPECT_EQ(run.status, 1);
  // The offset of the third record: the file header of 48, the first record with its header of 12,
  // and the second with 12 + 7. The 7 is the value "Ann" with 3 bytes round it and the closing
  // zero.
  EXPECT_EQ(run.err, "fvexport: T.FVD: offset " + std::to_string(48 + 12 + good.size() + 12 + 7) +
                         ": the template is damaged; an earlier one is looked for\n");
  // "Person" comes from the first template; without a form the value would be under "field 1" or
  // "unmatched".
  EXPECT_NE(run.out.find("\"fields\":{\"Person\":\"Ann\"}"), std::string::npos) << run.out;
}

TEST(ExportTool, RefusalsAndTheirStatuses) {
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  folder.write("JUNK.FVD", bytesOf("not a database at all, not even close"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errStart;
  };
  // Messages are compared by their beginning, as the wording after it isn't the matter here. The
  // first case would write over its own input if it weren't refused.
  for (const Case& c : std::vector<Case>{
           {{"BOOK.FVD", "-o", "BOOK.FVD"}, 2, "fvexport: BOOK.FVD: is one of the files to export"},
           {{"JUNK.FVD"}, 2, "fvexport: JUNK.FVD: not a Folvex database file"},
           {{"NONE.FVD"}, 2, "fvexport: NONE.FVD: no such file"},
           {{"--bogus", "BOOK.FVD"}, 2, "fvexport: "},
           {{}, 2, "fvexport: "},
           {{"-F", "Nobody", "BOOK.FVD"}, 2, "fvexport: BOOK.FVD: no column \"Nobody\"; the columns are: \"Person\""},
       }) {
    ToolRun run = exportIn(folder, c.args);
    EXPECT_EQ(run.status, c.status) << c.errStart;
    EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
  }
  // Read again after all refusals, so none of them touched the input, the one that named it as
  // output included.
  EXPECT_EQ(folder.read("BOOK.FVD"), addressBook());
  // What was asked for goes to standard output, so it can be piped on; standard error stays empty.
  for (const char* word : {"--help", "--version"}) {
    ToolRun run = exportIn(folder, {word});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
  }
}

// The names and words a newcomer types first: a name without its
// extension, a folder, -h, a shortened long option, -F on a file without a
// form, no file at all.
TEST(ExportTool, FirstCommandLinesOfANewcomer) {
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  folder.write("NOTES.FVD",
               FixtureWriter(FreeForm, "NOTES").record({Base, textBytes("x"), 1, MAY_DAY, NOON}).bytes());
  std::filesystem::create_directory(folder.path() / "OLD");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Messages are compared whole, with the hint to --help that follows mistakes in the command line
  // but not mistakes about a file. "notes" finds NOTES.FVD in spite of its case and missing
  // extension, and the message shows the name as found.
  for (const Case& c : std::vector<Case>{
           {{"notes"}, 0, "fvexport: NOTES.FVD: 1 record exported\n"},
           {{"OLD"}, 2, "fvexport: OLD: is a directory\n"},
           {{"-F", "Person", "NOTES.FVD"}, 2,
            "fvexport: NOTES.FVD: no column \"Person\"; this file has no form, so it has no "
            "columns to choose\n"},
           {{"--f", "csv", "BOOK.FVD"}, 2,
            "fvexport: option '--f' is ambiguous; it could be '--format' '--fields' "
            "'--formula-guard'\n"
            "Try 'fvexport --help' for more information.\n"},
           {{}, 2, "fvexport: no input file\nTry 'fvexport --help' for more information.\n"},
       }) {
    ToolRun run = exportIn(folder, c.args);
    EXPECT_EQ(run.status, c.status) << c.err;
    EXPECT_EQ(run.err, c.err);
  }
  // A shortened option works for the built program too, not just in the parser.
  ToolRun version = exportIn(folder, {"--vers"});
  EXPECT_TRUE(version.out.starts_with("fvexport (folvex-tools) ")) << version.out;
  ToolRun help = exportIn(folder, {"-h"});
  EXPECT_TRUE(help.out.starts_with("Usage: fvexport")) << help.out;
  EXPECT_EQ(help.status, 0);
}

TEST(ExportTool, ChosenColumnsAndTheFieldList) {
  TempFolder folder;
  folder.write("BOOK.FVD", addressBook());
  ToolRun chosen = exportIn(folder, {"-q", "-f", "csv", "-F", "id:8,Person", "BOOK.FVD"});
  EXPECT_EQ(chosen.status, 0);
  // The chosen columns come in the order asked for, by id or by name. "field 40" is added though
  // it wasn't chosen, so that -F doesn't drop stray values in silence. Lines end in CR and LF.
  EXPECT_TRUE(chosen.out.starts_with(
      "file,ordinal,offset,id,kind,stamp,stamp_words,Area Code,Person,field 40\r\n"
      "BOOK.FVD,1,48,1,data,1994-05-01T12:00:00,,0221,Ann Smith,stray\r\n"))
      << chosen.out;
  ToolRun list = exportIn(folder, {"--list-fields", "BOOK.FVD"});
  EXPECT_EQ(list.status, 0);
  // The heading and the first row fix the order of the columns. The row ends in a tab because an
  // entry field has no choices.
  EXPECT_TRUE(list.out.starts_with(
      "file\tcolumn\tname from\tid\trow:column\twidth x height\tkey\tkind\tchoices\n"
      "BOOK.FVD\tPerson\tlabel\t1\t1:10\t30 x 1\tkey\tentry\t\n"))
      << list.out;
}

// `fvexport BIG.FVD | head -1`: the reader goes, the exporter ends quietly.
TEST(ExportTool, AReaderThatGoesAwayEndsTheExportQuietly) {
  if (!toolsRunNatively()) GTEST_SKIP() << "pipes of the tool runner differ";
  TempFolder folder;
  // The output has to be much larger than a pipe can hold. Otherwise the exporter could finish
  // before head goes away, and the broken pipe would never be met.
  ASSERT_TRUE(writeMixedDatabase((folder.path() / "BIG.FVD").string(), FreeForm, 40000));
  std::string tool = FVEXPORT_PATH;
  // PIPESTATUS is known to bash and not to a plain sh, hence the inner bash. Its first entry is
  // the exporter's status, where $? would give that of head. The tool's path is passed as $0,
  // which spares quoting it inside the script.
  runIn(folder, "bash -c '\"$0\" BIG.FVD 2>err.txt | head -1 >first.txt; echo ${PIPESTATUS[0]} >status.txt' '" + tool + "'");
  // An exporter ended by the signal for a broken pipe would show as 141 here.
  EXPECT_EQ(textOf(folder.read("status.txt")), "0\n");
  EXPECT_EQ(textOf(folder.read("err.txt")), "");
  EXPECT_TRUE(textOf(folder.read("first.txt")).starts_with("{\"file\":\"BIG.FVD\",\"ordinal\":"));
}

}  // namespace
}  // namespace fv::test
