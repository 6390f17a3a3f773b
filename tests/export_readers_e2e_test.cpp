// Each reader that fvexport(1) gives a line for, run as that line says on
// the export of a database whose values and labels try every rule: every
// byte from 0x01 to 0xFF, line breaks of each kind, leading zeros, texts
// that look like numbers, dates and formulas, a value of the most bytes a
// field holds, and labels that clash with the record's own columns and
// with each other. Each reader gives back every value byte for byte and
// every column name as the header has it. A reader missing from the
// machine skips its test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/format/dos_date.h"
#include "common/format/template_def.h"
#include "export/code_page.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

constexpr MenuItem HELP[] = {{"", "help"}};
constexpr FieldDesc FIELDS[] = {
    {FieldKind::Input, 1, 0, 1, 1, 10, 1, HELP, 1, nullptr, "id"},
    {FieldKind::Input, 2, 0, 2, 1, 10, 1, HELP, 1, nullptr, "Name"},
    {FieldKind::Input, 3, 0, 3, 1, 10, 1, HELP, 1, nullptr, "NAME"},
    {FieldKind::Input, 4, 0, 4, 1, 10, 1, HELP, 1, nullptr, " Spaced "},
    {FieldKind::Input, 5, 0, 5, 1, 10, 1, HELP, 1, nullptr, "two\nlines"},
    {FieldKind::Input, 6, 0, 6, 1, 10, 1, HELP, 1, nullptr, "File"},
};
constexpr size_t FORM_COLUMNS = std::size(FIELDS);
constexpr TemplateLayout LAYOUT{{-2, UserDefinedTemplate, 0}, FORM_COLUMNS, FIELDS, {}};
constexpr TemplateWindow WINDOW{{0, 5, 10}, 8, 42, {8, 42, 1, 0}};

// The header as every reader must name the columns.
const std::string HEADER =
    "file|ordinal|offset|id|kind|stamp|stamp_words|id 2|Name|NAME 2|Spaced|two lines|File 2";

// The values as the file holds them, in the old code page. None is empty:
// a value of no bytes cannot be written (it would end the record's list).
std::vector<std::string> awkwardValues() {
  std::string everyByte;
  for (unsigned b = 1; b < 0x100; ++b) everyByte += static_cast<char>(b);
  std::string longest;
  while (longest.size() < 1023) longest += "0123,\"x\"\r\n;";
  longest.resize(1023);
  return {everyByte, "\r", "\n", "\r\n", "a\rb\nc\r\nd", "00123", "0221", "1e5", "1,234",
          "1/2", "03/15/94", "1994-03-15", "50%", "TRUE", "NA", "null", "NaN", "N/A", " padded ",
          "say \"hi\"", "=1+1", "+1", "-2", "@SUM(A1)", "\tx", "\rx", "K\x94ln", longest};
}

// The records' values, FORM_COLUMNS to a record, every value once and the
// last record filled up from the front.
std::vector<std::vector<std::string>> recordValues() {
  std::vector<std::string> values = awkwardValues();
  std::vector<std::vector<std::string>> records;
  for (size_t i = 0; i < values.size(); i += FORM_COLUMNS) {
    records.emplace_back();
    for (size_t c = 0; c < FORM_COLUMNS; ++c) records.back().push_back(values[(i + c) % values.size()]);
  }
  return records;
}

Bytes database() {
  FixtureWriter w(UserDefinedTemplate, "READERS");
  w.record(Template, templateDefBytes(LAYOUT, WINDOW));
  uint32_t id = 1;
  for (const std::vector<std::string>& values : recordValues()) {
    Bytes body;
    for (uint16_t field = 1; field <= values.size(); ++field) {
      Bytes one = fieldValue(field, values[field - 1u]);
      body.insert(body.end(), one.begin(), one.end());
    }
    body.push_back(0);
    w.record({Base, body, id++, packDate(1995, 2, 3), packTime(19, 30, 0)});
  }
  return w.bytes();
}

bool startsFormula(const std::string& utf8) {
  return !utf8.empty() && std::string("=+-@\t\r").find(utf8[0]) != std::string::npos;
}

// What a reader's script prints: the header's names split by '|', then a
// line for each record, the hex of its form columns' values split by ' ';
// with the guard, a formula-like value behind its "'".
std::string expected(bool guarded = false) {
  std::string lines = HEADER + "\n";
  for (const std::vector<std::string>& values : recordValues()) {
    std::string line;
    for (const std::string& value : values) {
      std::string utf8 = guarded && startsFormula(value) ? "'" : "";
      appendUtf8(CodePage::Cp437, Bytes(value.begin(), value.end()), utf8);
      line += (line.empty() ? "" : " ") + hexOf(utf8);
    }
    lines += line + "\n";
  }
  return lines;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each script reads the export named on its command line; the form's
// columns are the last of each row.
constexpr const char* PANDAS = R"script(
import sys, pandas
f = pandas.read_csv(sys.argv[1], dtype=str, keep_default_na=False)
print("|".join(f.columns))
for row in f.itertuples(index=False):
    print(" ".join(v.encode("utf-8").hex() for v in row[-6:]))
)script";

constexpr const char* PYTHON_CSV = R"script(
import sys, csv
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
print("|".join(rows[0]))
for row in rows[1:]:
    print(" ".join(v.encode("utf-8").hex() for v in row[-6:]))
)script";

// The module comes from NODE_PATH, where CI installs it.
constexpr const char* DUCKDB = R"script(
const { DuckDBInstance } = require('@duckdb/node-api');
const hex = (v) => Buffer.from(v, 'utf8').toString('hex');
(async () => {
  const connection = await (await DuckDBInstance.create(':memory:')).connect();
  const csv = await connection.runAndReadAll(
      "SELECT * FROM read_csv('out.csv', all_varchar=true)");
  let lines = csv.columnNames().join('|') + '\n';
  for (const row of csv.getRows()) lines += row.slice(-6).map(hex).join(' ') + '\n';
  const json = await connection.runAndReadAll(
      "SELECT fields FROM read_json('out.jsonl', columns={fields: 'MAP(VARCHAR, VARCHAR)'})");
  for (const [fields] of json.getRows()) {
    lines += fields.entries.map((e) => e.key).join('|') + '\n';
    lines += fields.entries.map((e) => hex(e.value)).join(' ') + '\n';
  }
  process.stdout.write(lines);
})();
)script";

struct ReadersTest : ::testing::Test {
  void SetUp() override { folder.write("READERS.FVD", database()); }
  void exportAs(const std::string& file, std::vector<std::string> args) {
    args.insert(args.end(), {"-q", "-o", file, "READERS.FVD"});
    ToolRun run = runTool(FVEXPORT_PATH, args, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  TempFolder folder;
};

TEST_F(ReadersTest, PandasAsStringsWithoutNa) {
  if (!pythonHas("pandas")) GTEST_SKIP() << "no pandas";
  exportAs("out.csv", {"-f", "csv"});
  folder.write("read.py", bytesOf(PANDAS));
  EXPECT_EQ(runIn(folder, std::string(DEBIAN_PYTHON) + " read.py out.csv"), expected());
}

// With --bom, which utf-8-sig takes off; --excel adds the guard, which
// stays in front of the values it guards.
TEST_F(ReadersTest, PythonsCsvWithTheByteOrderMark) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  exportAs("out.csv", {"-f", "csv", "--bom"});
  exportAs("excel.csv", {"-f", "csv", "--excel"});
  folder.write("read.py", bytesOf(PYTHON_CSV));
  EXPECT_EQ(runIn(folder, "python3 read.py out.csv"), expected());
  EXPECT_EQ(runIn(folder, "python3 read.py excel.csv"), expected(true));
}

TEST_F(ReadersTest, Sqlite3ImportsEveryColumnAsText) {
  if (!installed("sqlite3")) GTEST_SKIP() << "no sqlite3";
  exportAs("out.csv", {"-f", "csv"});
  std::string cells;
  for (const char* name : {"id 2", "Name", "NAME 2", "Spaced", "two lines", "File 2"})
    cells += (cells.empty() ? "" : " || char(32) || ") + std::string("lower(hex(\"") + name + "\"))";
  EXPECT_EQ(runIn(folder, "sqlite3 :memory: '.import --csv out.csv t' "
                          "'select group_concat(name, \"|\") from pragma_table_info(\"t\")' "
                          "'select " + cells + " from t order by rowid'"),
            expected());
}

// The CSV read with every column as text, and the JSON Lines with the
// fields as a map, so that no form's names need be known beforehand.
TEST_F(ReadersTest, DuckDbReadsTheCsvAsTextAndTheFieldsAsAMap) {
  if (!installed("node") ||
      std::system(("cd '" + folder.path().string() +
                   "' && node -e \"require('@duckdb/node-api')\" >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "no node or no @duckdb/node-api";
  exportAs("out.csv", {"-f", "csv"});
  exportAs("out.jsonl", {});
  folder.write("read.js", bytesOf(DUCKDB));
  std::string fieldLines;
  std::string csv = expected();
  for (size_t at = csv.find('\n') + 1, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
    fieldLines += "id 2|Name|NAME 2|Spaced|two lines|File 2\n" + csv.substr(at, end + 1 - at);
  EXPECT_EQ(runIn(folder, "node read.js"), csv + fieldLines);
}

}  // namespace
}  // namespace fv::test
