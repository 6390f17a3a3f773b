// Each reader that fvexport(1) gives a line for, run as that line says on
// the export of the awkward database. Each reader gives back every value
// byte for byte and every column name as the header has it. A reader
// missing from the machine skips its test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/awkward_database.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

bool startsFormula(const std::string& utf8) {
  return !utf8.empty() && std::string("=+-@\t\r").find(utf8[0]) != std::string::npos;
}

std::string asWritten(const std::string& utf8) { return utf8; }
// With the guard, a formula-like value behind its "'".
std::string guarded(const std::string& utf8) { return startsFormula(utf8) ? "'" + utf8 : utf8; }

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
  void SetUp() override { folder.write("READERS.FVD", awkwardDatabase()); }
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
  EXPECT_EQ(runIn(folder, std::string(DEBIAN_PYTHON) + " read.py out.csv"), awkwardReadBack(asWritten));
}

// With --bom, which utf-8-sig takes off; --excel adds the guard, which
// stays in front of the values it guards.
TEST_F(ReadersTest, PythonsCsvWithTheByteOrderMark) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  exportAs("out.csv", {"-f", "csv", "--bom"});
  exportAs("excel.csv", {"-f", "csv", "--excel"});
  folder.write("read.py", bytesOf(AWKWARD_CSV_SCRIPT));
  EXPECT_EQ(runIn(folder, "python3 read.py out.csv"), awkwardReadBack(asWritten));
  EXPECT_EQ(runIn(folder, "python3 read.py excel.csv"), awkwardReadBack(guarded));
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
            awkwardReadBack(asWritten));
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
  std::string csv = awkwardReadBack(asWritten);
  for (size_t at = csv.find('\n') + 1, end; (end = csv.find('\n', at)) != std::string::npos; at = end + 1)
    fieldLines += "id 2|Name|NAME 2|Spaced|two lines|File 2\n" + csv.substr(at, end + 1 - at);
  EXPECT_EQ(runIn(folder, "node read.js"), csv + fieldLines);
}

}  // namespace
}  // namespace fv::test
