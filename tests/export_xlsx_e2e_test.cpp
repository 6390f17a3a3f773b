// The workbook of -f xlsx read back with openpyxl: every value byte for
// byte once the format's _xHHHH_ escapes are decoded, the same cells as
// the CSV export under the same names, the header bold and frozen, every
// cell a string, a sheet for each file under its database's name, the
// rows past a sheet's last in the next one, and -o as it is for text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/dos_date.h"
#include "common/format/template_def.h"
#include "export/code_page.h"
#include "export/record_text.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"
#include "export/export_command.h"
#include "export/messages.h"
#include "export/xlsx_record_writer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/export_string_sink.h"

namespace fv::test {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_SAMPLES = fs::path(FV_SOURCE_DIR) / "samples";

// What openpyxl finds: a line for each sheet (its name in hex, the cell
// the panes are frozen at), then one for each row: the types of its cells,
// whether the header and only the header is bold, and each cell decoded,
// in hex ("-" for an empty one).
constexpr const char* READ_WORKBOOK = R"(
import sys, openpyxl
from openpyxl.utils.escape import unescape
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet", sheet.title.encode().hex(), sheet.freeze_panes)
    for i, row in enumerate(sheet.iter_rows()):
        kinds = "".join(sorted({c.data_type for c in row if c.value is not None}))
        bold = all(c.font.b for c in row) if i == 0 else not any(c.font.b for c in row)
        print(kinds, bold, " ".join(unescape(c.value or "").encode().hex() or "-" for c in row))
)";
constexpr const char* READ_CSV = R"(
import sys, csv
for row in csv.reader(open(sys.argv[1], newline="", encoding="utf-8")):
    print("s True", " ".join(v.encode().hex() or "-" for v in row))
)";

// The Windows build's workbooks, run under Wine, are read here too.
bool openpyxlAtHand() { return pythonHas("openpyxl"); }

constexpr MenuItem HELP[] = {{"", "help"}};
constexpr FieldDesc FIELDS[] = {
    {FieldKind::Input, 1, 0, 1, 1, 30, 1, HELP, 1, nullptr, "Value"},
    {FieldKind::Input, 2, 0, 2, 1, 10, 1, HELP, 1, nullptr, "id"},
    {FieldKind::Input, 3, 0, 3, 1, 10, 1, HELP, 1, nullptr, "NAME"},
    {FieldKind::Input, 4, 0, 4, 1, 10, 1, HELP, 1, nullptr, "Name"},
    {FieldKind::Input, 5, 0, 5, 1, 10, 1, HELP, 1, nullptr, "two\nlines"},
    {FieldKind::Input, 6, 0, 6, 1, 10, 1, HELP, 1, nullptr, "_x0041_"},
    {FieldKind::Input, 7, 0, 7, 1, 10, 1, HELP, 1, nullptr, "=SUM(A1)"},
};
constexpr TemplateLayout LAYOUT{{-2, UserDefinedTemplate, 0}, 7, FIELDS, {}};
constexpr TemplateWindow WINDOW{{0, 5, 10}, 8, 42, {8, 42, 1, 0}};

// The file's bytes of values that spreadsheets and XML change.
std::vector<std::string> hardValues() {
  std::vector<std::string> values = {
      "00123", "1e5", "1,234", "1/2", "50%", "TRUE", "=1+1", "+1", "-1", "@SUM(A1)",
      "03/15/94", "NA", "null", " padded ", "\tlead", "one\r\ntwo", "lf\nonly", "cr\ronly",
      "\r\n", "\r", "_x0041_", "_x005F_x0041_", "_x1234\x01", "K\x94ln \x82t\xe9",
  };
  std::string every;
  for (int b = 1; b < 0x100; ++b) every += static_cast<char>(b);
  values.push_back(every);
  std::string long_;
  while (long_.size() < 1023) long_ += "K\x94ln\r\n_x0041_ =1\x01 ";
  long_.resize(1023);
  values.push_back(long_);
  return values;
}

Bytes hardDatabase(const std::string& name) {
  std::vector<std::string> values = hardValues();
  FixtureWriter file(UserDefinedTemplate, name);
  file.record(Template, templateDefBytes(LAYOUT, WINDOW));
  for (size_t i = 0; i < values.size(); ++i) {
    Bytes body = fieldValue(1, values[i]);
    for (uint16_t id = 2; id <= 7; ++id) {
      Bytes other = fieldValue(id, values[(i + id) % values.size()]);
      body.insert(body.end(), other.begin(), other.end());
    }
    // Now and then a value that no field takes, in a column of its own.
    if (i % 5 == 0) {
      Bytes stray = fieldValue(40, values[i]);
      body.insert(body.end(), stray.begin(), stray.end());
    }
    body.push_back(0);
    file.record({Base, body, static_cast<uint32_t>(i + 1), packDate(1995, 2, 3), 0});
  }
  return file.bytes();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct XlsxTest : ::testing::Test {
  void SetUp() override {
    if (!openpyxlAtHand()) GTEST_SKIP() << "no openpyxl";
    folder.write("read_workbook.py", Bytes(READ_WORKBOOK, READ_WORKBOOK + strlen(READ_WORKBOOK)));
    folder.write("read_csv.py", Bytes(READ_CSV, READ_CSV + strlen(READ_CSV)));
  }
  ToolRun run(const std::vector<std::string>& args) {
    return runTool(FVEXPORT_PATH, args, folder.path());
  }
  std::string workbook(const std::string& name) {
    return runIn(folder, std::string(DEBIAN_PYTHON) + " read_workbook.py " + name);
  }
  TempFolder folder;
};

TEST_F(XlsxTest, EveryValueComesBackAsTheCsvHasItUnderTheSameNames) {
  folder.write("HARD.FVD", hardDatabase("HARD"));
  for (const char* page : {"cp437", "latin1", "bytes"}) {
    SCOPED_TRACE(page);
    ToolRun xlsx = run({"-q", "-e", page, "-f", "xlsx", "-o", "out.xlsx", "HARD.FVD"});
    ASSERT_EQ(xlsx.status, 0) << xlsx.err;
    ToolRun csv = run({"-q", "-e", page, "-f", "csv", "-o", "out.csv", "HARD.FVD"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> rows = linesOf(workbook("out.xlsx"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "sheet " + hexOf("HARD") + " A2");
    rows.erase(rows.begin());
    EXPECT_EQ(rows, linesOf(runIn(folder, std::string(DEBIAN_PYTHON) + " read_csv.py out.csv")));
    // The manual's line for openpyxl reads the same.
    std::string manual = runIn(
        folder, std::string(DEBIAN_PYTHON) +
                    " -c 'import openpyxl; from openpyxl.utils.escape import unescape\n"
                    "for r in [[unescape(c.value or \"\") for c in row] for row in "
                    "openpyxl.load_workbook(\"out.xlsx\").active.iter_rows()]: "
                    "print(\"s True\", \" \".join(v.encode().hex() or \"-\" for v in r))'");
    EXPECT_EQ(linesOf(manual), rows);
    // And against the file itself: the Value column is the first of the form.
    std::vector<std::string> values = hardValues();
    ASSERT_EQ(rows.size(), values.size() + 1);
    std::vector<std::string> header = wordsOf(rows[0]);
    auto value = std::find(header.begin(), header.end(), hexOf("Value")) - header.begin();
    std::string names;
    for (size_t c = 2; c < header.size(); ++c) names += header[c] + " ";
    EXPECT_EQ(names, hexOf("file") + " " + hexOf("ordinal") + " " + hexOf("offset") + " " +
                         hexOf("id") + " " + hexOf("kind") + " " + hexOf("stamp") + " " +
                         hexOf("stamp_words") + " " + hexOf("Value") + " " + hexOf("id 2") + " " +
                         hexOf("NAME") + " " + hexOf("Name 2") + " " + hexOf("two lines") + " " +
                         hexOf("_x0041_") + " " + hexOf("=SUM(A1)") + " " + hexOf("field 40") + " ");
    for (size_t i = 0; i < values.size(); ++i) {
      std::string decoded;
      appendUtf8(*codePageNamed(page), bytesOf(values[i]), decoded);
      EXPECT_EQ(wordsOf(rows[i + 1]).at(value), hexOf(decoded)) << "value " << i;
    }
  }
}

// Text databases, built-in forms and a salvaged file, whose records say
// how they were found.
TEST_F(XlsxTest, EverySampleGivesTheCsvsCells) {
  const std::vector<std::vector<std::string>> runs = {
      {"SAMPLE.FVD"}, {"MESSAGES.FVD"}, {"ADDRESS.FVD"}, {"CALENDAR.FVD"},
      {"--salvage", "DAMAGED.FVD"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.back());
    fs::copy_file(SOURCE_SAMPLES / args.back(), folder.path() / args.back(),
                  fs::copy_options::overwrite_existing);
    std::vector<std::string> xlsx = {"-q", "-f", "xlsx", "-o", "out.xlsx"};
    std::vector<std::string> csv = {"-q", "-f", "csv", "-o", "out.csv"};
    xlsx.insert(xlsx.end(), args.begin(), args.end());
    csv.insert(csv.end(), args.begin(), args.end());
    ToolRun x = run(xlsx);
    ToolRun c = run(csv);
    EXPECT_EQ(x.status, c.status) << x.err;
    std::vector<std::string> rows = linesOf(workbook("out.xlsx"));
    ASSERT_FALSE(rows.empty());
    rows.erase(rows.begin());
    EXPECT_EQ(rows, linesOf(runIn(folder, std::string(DEBIAN_PYTHON) + " read_csv.py out.csv")));
  }
}

TEST_F(XlsxTest, ASheetForEachFileNamedFromItsDatabase) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"A.FVD", "Notes"},      {"B.FVD", "NOTES"},     {"C.FVD", "a/b:c*d?[e]\\f"},
      {"D.FVD", "'quoted'"},   {"E.FVD", "History"},   {"F.FVD", "K\x94ln"},
      {"G.FVD", ""},
  };
  for (const auto& [file, name] : files)
    folder.write(file, FixtureWriter(FreeForm, name)
                           .record({Base, textBytes("a note"), 1, packDate(1994, 5, 1), 0})
                           .bytes());
  ToolRun r = run({"-q", "-f", "xlsx", "-o", "out.xlsx", "?.FVD"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string sheets;
  for (const std::string& line : linesOf(workbook("out.xlsx")))
    if (line.starts_with("sheet ")) sheets += line + "\n";
  std::string expected;
  for (const char* name : {"Notes", "NOTES 2", "a_b_c_d__e__f", "quoted", "History 2", "Köln",
                           "G.FVD"})
    expected += "sheet " + hexOf(name) + " A2\n";
  EXPECT_EQ(sheets, expected);
}

// Text records written straight into a workbook of sheets within the
// limits; what the writer says is in said.
struct DirectWorkbook {
  DirectWorkbook(const fs::path& path, SheetLimits limits, const std::vector<std::string>& texts) {
    Messages messages([&](std::string_view line) { said += line; });
    ExportedFile file;
    file.name = "N.FVD";
    file.databaseName = "Notes";
    file.layout = BodyLayout::Text;
    file.own = ownBit(OwnOrdinal) | ownBit(OwnText);
    StringSink sink;
    XlsxRecordWriter writer(sink, CodePage::Cp437, messages, limits);
    std::string reason;
    EXPECT_TRUE(writer.beginFile(file, reason));
    for (uint32_t i = 0; i < texts.size(); ++i) {
      ExportedRecord record;
      record.ordinal = i + 1;
      record.offset = 100 * (i + 1);
      record.layout = BodyLayout::Text;
      record.body = bytesOf(texts[i]);
      EXPECT_TRUE(writer.record(record));
    }
    writer.finish();
    EXPECT_TRUE(sink.finish());
    std::ofstream(path, std::ios::binary) << sink.text();
  }
  std::string said;
};

std::string row(const std::string& ordinal, const std::string& text) {
  return "s True " + hexOf(ordinal) + " " + hexOf(text) + "\n";
}

// Sheets of three rows: the header and two records.
TEST_F(XlsxTest, RowsPastASheetsLastGoOnInTheNextSheet) {
  DirectWorkbook book(folder.path() / "split.xlsx", {.rows = 3}, {"one", "two", "three", "four", "five"});
  EXPECT_EQ(book.said,
            "fvexport: N.FVD: sheet 'Notes' is full at 2 records; the rest go on in 'Notes 2'\n"
            "fvexport: N.FVD: sheet 'Notes 2' is full at 2 records; the rest go on in 'Notes 3'\n");
  std::string header = row("ordinal", "text");
  EXPECT_EQ(workbook("split.xlsx"),
            "sheet " + hexOf("Notes") + " A2\n" + header + row("1", "one") + row("2", "two") +
                "sheet " + hexOf("Notes 2") + " A2\n" + header + row("3", "three") +
                row("4", "four") + "sheet " + hexOf("Notes 3") + " A2\n" + header +
                row("5", "five"));
}

// A sheet whose XML has reached the limit goes on in the next, as one of
// full rows does; each sheet's XML passes it by less than a row. Here the
// head and header take some 500 bytes and each row some 1050: a sheet
// takes three.
TEST_F(XlsxTest, ASheetWhoseXmlReachesTheLimitGoesOnInTheNext) {
  std::vector<std::string> texts;
  for (char c = 'a'; c <= 'j'; ++c) texts.push_back(std::string(1000, c));
  DirectWorkbook book(folder.path() / "bytes.xlsx", {.bytes = 3000}, texts);
  std::string header = row("ordinal", "text");
  std::string expected;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i % 3 == 0)
      expected += "sheet " + hexOf(i == 0 ? "Notes" : "Notes " + std::to_string(i / 3 + 1)) +
                  " A2\n" + header;
    expected += row(std::to_string(i + 1), texts[i]);
  }
  EXPECT_EQ(workbook("bytes.xlsx"), expected);
  EXPECT_EQ(book.said.find("fvexport: N.FVD: sheet 'Notes' is full at 3 records; the rest go on "
                           "in 'Notes 2'\n"),
            0u)
      << book.said;
  std::string sizes = runIn(folder, std::string(DEBIAN_PYTHON) +
                                        " -c 'import zipfile\nfor i in zipfile.ZipFile(\"bytes.xlsx\")"
                                        ".infolist():\n if \"worksheets\" in i.filename: "
                                        "print(i.file_size < 3000 + 1100)'");
  EXPECT_EQ(sizes, "True\nTrue\nTrue\nTrue\n");
}

// A cell holds 32,767 characters; an escape is never cut in two.
TEST_F(XlsxTest, ATextLongerThanACellHoldsIsCutAndSaid) {
  // The CR's escape would end past the last character.
  std::string escapes = std::string(32762, 'a') + "\r";
  DirectWorkbook book(folder.path() / "long.xlsx", {}, {std::string(40000, 'b'), escapes});
  EXPECT_EQ(book.said,
            "fvexport: N.FVD: offset 100: a cell of text is cut to 32767 characters, the most a "
            "sheet's cell holds\n"
            "fvexport: N.FVD: offset 200: a cell of text is cut to 32767 characters, the most a "
            "sheet's cell holds\n");
  EXPECT_EQ(workbook("long.xlsx"), "sheet " + hexOf("Notes") + " A2\n" + row("ordinal", "text") +
                                       row("1", std::string(32767, 'b')) +
                                       row("2", std::string(32762, 'a')));
}

TEST_F(XlsxTest, OutputGoesIntoAFileAPipeOrStandardOutputAndFailuresAreSaid) {
  if (!std::string_view(FV_TOOL_RUNNER).empty()) GTEST_SKIP() << "POSIX files only";
  folder.write("NOTES.FVD", FixtureWriter(FreeForm, "NOTES")
                                .record({Base, textBytes("a note"), 1, packDate(1994, 5, 1), 0})
                                .bytes());
  folder.write("kept.xlsx", Bytes{'o', 'l', 'd'});
  ::chmod((folder.path() / "kept.xlsx").c_str(), 0640);
  ASSERT_EQ(run({"-q", "-f", "xlsx", "-o", "kept.xlsx", "NOTES.FVD"}).status, 0);
  EXPECT_EQ(fs::status(folder.path() / "kept.xlsx").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string expected = workbook("kept.xlsx");
  EXPECT_NE(expected.find(hexOf("a note")), std::string::npos);
  // A pipe and standard output take the workbook as it is made: nothing
  // goes to a temporary file first.
  const std::string tool = "'" + std::string(FVEXPORT_PATH) + "' -q -f xlsx NOTES.FVD";
  EXPECT_EQ(runIn(folder, "mkdir tmp; export TMPDIR=$PWD/tmp; mkfifo pipe; cat pipe >from-pipe.xlsx & " +
                              tool + " -o pipe; wait; " + tool + " -o - | cat >from-dash.xlsx; " +
                              tool + " | cat >from-stdout.xlsx; ls -A tmp | wc -l"),
            "0\n");
  EXPECT_EQ(fs::symlink_status(folder.path() / "pipe").type(), fs::file_type::fifo);
  EXPECT_EQ(workbook("from-pipe.xlsx"), expected);
  EXPECT_EQ(workbook("from-dash.xlsx"), expected);
  EXPECT_EQ(workbook("from-stdout.xlsx"), expected);
  ToolRun nowhere = run({"-q", "-f", "xlsx", "-o", "missing/x.xlsx", "NOTES.FVD"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.err,
            "fvexport: missing/x.xlsx: no temporary file can be made beside it: No such file or "
            "directory\n");
  if (fs::exists("/dev/full")) {
    ToolRun full = run({"-q", "-f", "xlsx", "-o", "/dev/full", "NOTES.FVD"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "fvexport: /dev/full: cannot be written: No space left on device\n");
  }
  EXPECT_EQ(runIn(folder, "(ls -A | grep -c part || true)"), "0\n");
}

// A terminal shows text only: a workbook is not written to one.
TEST(XlsxOutput, StandardOutputOnATerminalIsRefused) {
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"fvexport", "-f", "xlsx", "N.FVD"},
        std::vector<const char*>{"fvexport", "-f", "xlsx", "-o", "-", "N.FVD"}}) {
    FakePlatform sys;
    sys.addFile("N.FVD", FixtureWriter(FreeForm, "N")
                             .record({Base, textBytes("a note"), 1, packDate(1994, 5, 1), 0})
                             .bytes());
    sys.setOutTerminal(true);
    ExportEnd end = runExport(sys, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(sys.out(), "");
    EXPECT_EQ(sys.err(),
              "fvexport: -f xlsx writes a workbook, not text, and standard output is a terminal: "
              "name its file with -o FILE\nTry 'fvexport --help' for more information.\n");
  }
}

}  // namespace
}  // namespace fv::test
