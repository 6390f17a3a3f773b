// The exporter's column names as readers nobody here wrote keep them:
// Python's csv and json, pandas and sqlite3 rename none of them, and -F
// picks them as the header shows them, the record's own columns too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/dos_date.h"
#include "common/format/template_def.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

// Fields named as the record's own columns, in two letter cases, with
// blanks round them and a line break inside.
constexpr MenuItem HELP[] = {{"", "help"}};
// The labels hold a tab, a backslash and a line break. As its field has no name, the column is
// named by the labels joined with "/", where tab and line break turn to spaces and the backslash
// stays: "a b/c\d e".
constexpr MenuItem CHOICES[] = {{"a\tb", "help"}, {"c\\d\ne", "help"}};
// Ids run from 1 to 7 in step with the rows, which awkwardForm relies on when it numbers its
// values. "id" and "File" clash with the record's own columns, "Name" and "NAME" with each other
// once case is ignored.
constexpr FieldDesc AWKWARD_FIELDS[] = {
    {FieldKind::Input, 1, 0, 1, 1, 10, 1, HELP, 1, nullptr, "id"},
    {FieldKind::Input, 2, 0, 2, 1, 10, 1, HELP, 1, nullptr, "Name"},
    {FieldKind::Input, 3, 0, 3, 1, 10, 1, HELP, 1, nullptr, "NAME"},
    {FieldKind::Input, 4, 0, 4, 1, 10, 1, HELP, 1, nullptr, " Spaced "},
    {FieldKind::Input, 5, 0, 5, 1, 10, 1, HELP, 1, nullptr, "two\nlines"},
    {FieldKind::Input, 6, 0, 6, 1, 10, 1, HELP, 1, nullptr, "File"},
    {FieldKind::Select, 7, 0, 7, 1, 1, 1, CHOICES, 2, nullptr, nullptr},
};
// The 7 is the number of entries in AWKWARD_FIELDS, so the two change together.
constexpr TemplateLayout AWKWARD_LAYOUT{{-2, UserDefinedTemplate, 0}, 7, AWKWARD_FIELDS, {}};
constexpr TemplateWindow AWKWARD_WINDOW{{0, 5, 10}, 8, 42, {8, 42, 1, 0}};

// Builds a database of one template and one data record. The first cell goes to field id 1, the
// second to id 2 and so on; a shorter list leaves the last fields without a value, as the --excel
// test does with six cells.
Bytes awkwardForm(const std::vector<std::string>& cells = {"v1", "v2", "v3", "v4", "v5", "v6",
                                                           "v7"}) {
  Bytes values;
  // Ids start at 1 and the cells at 0, hence the id - 1.
  for (uint16_t id = 1; id <= cells.size(); ++id) {
    Bytes one = fieldValue(id, cells[id - 1u]);
    values.insert(values.end(), one.begin(), one.end());
  }
  // A zero byte closes the list of values, as the Bytes{0} does in the bodies other tests put
  // together by hand.
  values.push_back(0);
  return FixtureWriter(UserDefinedTemplate, "AWKWARD")
      .record(Template, templateDefBytes(AWKWARD_LAYOUT, AWKWARD_WINDOW))
      .record({Base, values, 1, packDate(1995, 2, 3), packTime(19, 30, 0)})
      .bytes();
}

// A database without a usable form: each value in a column of its field
// number, however many lines and '=' it holds, a second one of a number in
// a record in a column of its own.
TEST(StrayColumns, EveryValueWithoutAFieldGetsACellOfItsOwn) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  TempFolder folder;
  // Field 40 comes twice in one record, which calls for a second column "field 40 2". The line
  // break and "0=zero" inside the value of 41 would show up as extra cells if the exporter split
  // values there.
  Bytes first = concat({fieldValue(40, "stray"), fieldValue(41, "x\ny=z\n0=zero"),
                        fieldValue(0, "zero"), fieldValue(40, "again"), Bytes{0}});
  Bytes second = concat({fieldValue(41, "only"), Bytes{0}});
  folder.write("NOFORM.FVD", FixtureWriter(UserDefinedTemplate, "NOFORM")
                                 .record({Base, first, 1, packDate(1995, 2, 3), 0})
                                 .record({Base, second, 2, packDate(1995, 2, 3), 0})
                                 .bytes());
  // --no-meta drops the record's own columns, so the header below consists of stray columns alone.
  ToolRun run = runTool(FVEXPORT_PATH, {"-f", "csv", "--no-meta", "-o", "out.csv", "NOFORM.FVD"},
                        folder.path());
  EXPECT_EQ(run.status, 0);
  // The 5 counts values, not columns: four in the first record and one in the second, spread over
  // four columns.
  EXPECT_EQ(run.err,
            "fvexport: NOFORM.FVD: no template with fields; every value goes to a \"field N\" "
            "column\n"
            "fvexport: NOFORM.FVD: 5 values have no field of the form; they are under the "
            "\"field N\" columns\n"
            "fvexport: NOFORM.FVD: 2 records exported\n");
  // The columns stand in order of field number, although 40 and 41 come before 0 in the record.
  // newline="" keeps Python from changing line breaks inside cells, and repr makes them visible.
  EXPECT_EQ(runIn(folder, "python3 -c 'import csv; [print(repr(r)) for r in csv.reader(open("
                          "\"out.csv\", newline=\"\"))]'"),
            "['field 0', 'field 40', 'field 40 2', 'field 41']\n"
            "['zero', 'stray', 'again', 'x\\ny=z\\n0=zero']\n"
            "['', '', '', 'only']\n");
}

// The trailing "|| true" lets the shell command succeed without pandas too, so a missing module
// shows as empty output and not as a failed command.
bool pandasInstalled(const TempFolder& folder) {
  return runIn(folder, "python3 -c 'import pandas' 2>/dev/null && echo yes || true") == "yes\n";
}

// Ends in "|" so that FORM can be put straight behind it.
const std::string OWN = "file|ordinal|offset|id|kind|stamp|stamp_words|";
// How AWKWARD_FIELDS comes out: "id" and "File" get a 2 because the record has id and file, "NAME"
// because "Name" came first; blanks round "Spaced" go, and the line break in "two lines" becomes a
// space.
const std::string FORM = "id 2|Name|NAME 2|Spaced|two lines|File 2|a b/c\\d e";

struct ColumnsTest : ::testing::Test {
  void SetUp() override { folder.write("AWKWARD.FVD", awkwardForm()); }
  // Exports to out.csv with the extra arguments and returns the first row as Python reads it,
  // joined with "|" and ended by print's line break. Each call overwrites out.csv, so a later
  // reader sees the export of the last call.
  std::string header(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-q", "-f", "csv", "-o", "out.csv", "AWKWARD.FVD"};
    all.insert(all.end(), args.begin(), args.end());
    ToolRun run = runTool(FVEXPORT_PATH, all, folder.path());
    // An ASSERT can't stand here, as it returns without a value and this function returns a
    // string.
    EXPECT_EQ(run.status, 0) << run.err;
    return runIn(folder, "python3 -c 'import csv; print(\"|\".join(next(csv.reader(open("
                         "\"out.csv\", newline=\"\")))))'");
  }
  TempFolder folder;
};

TEST_F(ColumnsTest, NoColumnClashesWithAnotherOrTheRecordsOwn) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  // This call also leaves the out.csv that sqlite3 and pandas read further down, so no other CSV
  // export may come between them.
  EXPECT_EQ(header({}), OWN + FORM + "\n");
  ToolRun json = runTool(FVEXPORT_PATH, {"-q", "-o", "out.jsonl", "AWKWARD.FVD"}, folder.path());
  ASSERT_EQ(json.status, 0) << json.err;
  // Joining a dict joins its keys, in the order of the file. A field without a value has no key in
  // "fields", so the list is complete just because awkwardForm fills all seven.
  EXPECT_EQ(runIn(folder, "python3 -c 'import json; print(\"|\".join(json.loads(open("
                          "\"out.jsonl\").readline())[\"fields\"]))'"),
            FORM + "\n");
  if (installed("sqlite3")) {
    // sqlite3 makes the table's columns from the header and compares names without regard to case,
    // so "Name" beside a plain "NAME" would clash here.
    EXPECT_EQ(runIn(folder, "sqlite3 :memory: '.import --csv out.csv t' "
                            "'select group_concat(name, \"|\") from pragma_table_info(\"t\")'"),
              OWN + FORM + "\n");
  }
  if (pandasInstalled(folder)) {
    // pandas renames a repeated heading by adding a number, so equal text shows that it found no
    // repeat.
    EXPECT_EQ(runIn(folder, "python3 -c 'import pandas; print(\"|\".join(pandas.read_csv("
                            "\"out.csv\", dtype=str, keep_default_na=False).columns))'"),
              OWN + FORM + "\n");
  }
}

TEST_F(ColumnsTest, FieldsPicksNamesAsTheHeaderShowsThemAndTheRecordsOwn) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  // Blanks round a chosen name don't count, and the form's columns come in the order asked for:
  // NAME 2 is last here though it stands before Spaced in the form.
  EXPECT_EQ(header({"--no-meta", "-F", " Spaced  ,two lines,NAME 2"}),
            "Spaced|two lines|NAME 2\n");
  // The record's own columns keep their place in front of the form's, whatever the order in -F.
  EXPECT_EQ(header({"-F", "Name,file,stamp"}), "file|stamp|Name\n");
  // "unmatched" is taken as a known name though CSV has no such column, so it adds nothing and is
  // no error.
  EXPECT_EQ(header({"-F", "unmatched,id 2", "--no-meta"}), "id 2\n");
  ToolRun none = runTool(FVEXPORT_PATH, {"-F", "found", "AWKWARD.FVD"}, folder.path());
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.err.starts_with("fvexport: AWKWARD.FVD: no column \"found\"; the columns are: "
                                   "\"id 2\" \"Name\""))
      << none.err;
}

// --excel: the byte order mark, every cell quoted, formulas guarded; what
// Python's csv (utf-8-sig) and pandas (every column text, no NA) read is
// each value as it was, a guarded one behind its "'".
TEST(ExcelCsv, ReadersGetTheTextAndNoFormula) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  TempFolder folder;
  // Values that a spreadsheet or pandas tends to change: a leading "=", "-" or "@" starts a
  // formula, "0221" would lose its zero, "NA" would count as missing.
  folder.write("VALUES.FVD", awkwardForm({"=1+1", "-2", "0221", "NA", "1/2", "@x\r\ny"}));
  ToolRun run = runTool(FVEXPORT_PATH, {"-q", "-f", "csv", "--excel", "--no-meta", "-F",
                                        "id 2,Name,NAME 2,Spaced,two lines,File 2", "-o",
                                        "out.csv", "VALUES.FVD"},
                        folder.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> bytes = folder.read("out.csv");
  // Must hold before the four bytes are copied, or the copy would run past the end.
  ASSERT_GE(bytes.size(), 4u);
  // The fourth byte is the quote of the first heading, so the mark stands before it and not inside
  // the cell.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "\xEF\xBB\xBF\"");
  // The last "|" shows where the last value ends, so a line break added to or lost from it would
  // be seen.
  const std::string expected = "'=1+1|'-2|0221|NA|1/2|'@x\r\ny|\n";
  EXPECT_EQ(runIn(folder, "python3 -c 'import csv,sys; rows = list(csv.reader(open(\"out.csv\", "
                          "encoding=\"utf-8-sig\", newline=\"\"))); "
                          "sys.stdout.write(\"|\".join(rows[1]) + \"|\\n\")'"),
            expected);
  if (pandasInstalled(folder)) {
    // Without keep_default_na=False the "NA" would become a float and join would fail; without
    // dtype=str "0221" would be read as 221. Row 0 is the first data row, as read_csv takes the
    // header away.
    EXPECT_EQ(runIn(folder, "python3 -c 'import pandas,sys; f = pandas.read_csv(\"out.csv\", "
                            "dtype=str, keep_default_na=False, encoding=\"utf-8-sig\"); "
                            "sys.stdout.write(\"|\".join(f.iloc[0]) + \"|\\n\")'"),
              expected);
  }
}

// One line for each column, tabs and line breaks inside a cell escaped;
// with -f jsonl one object, which Python's json reads back as it was.
TEST_F(ColumnsTest, TheFieldListHasALineForEachColumn) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  ToolRun text = runTool(FVEXPORT_PATH, {"--list-fields", "AWKWARD.FVD"}, folder.path());
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  // One heading and seven fields. A raw line break let through from a name or label would make it
  // more.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 8);
  // The backslash of the label is doubled, so that a real one can be told from the one that begins
  // \t or \n.
  EXPECT_NE(text.out.find("\tchoice\ta\\tb/c\\\\d\\ne\n"), std::string::npos) << text.out;
  ToolRun json = runTool(FVEXPORT_PATH, {"--list-fields", "-f", "jsonl", "-o", "fields.jsonl",
                                         "AWKWARD.FVD"},
                         folder.path());
  EXPECT_EQ(json.status, 0);
  // Here the choices carry the real tab and line break: JSON's own escapes suffice and the text
  // isn't escaped twice. repr keeps each entry on one line, which tail -2 needs.
  EXPECT_EQ(runIn(folder, "python3 -c 'import json; [print(repr((f[\"column\"], f[\"choices\"]))) "
                          "for f in map(json.loads, open(\"fields.jsonl\"))]' | tail -2"),
            "('File 2', '')\n('a b/c\\\\d e', 'a\\tb/c\\\\d\\ne')\n");
}

}  // namespace
}  // namespace fv::test
