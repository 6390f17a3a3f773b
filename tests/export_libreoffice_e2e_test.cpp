// LibreOffice, run headless, as a reader of the exports of the awkward
// database: the workbook of -f xlsx converted back to CSV, and the CSV
// read with fvexport(1)'s line for LibreOffice. Each soffice runs with a
// profile and a temporary folder of its own inside the test's folder, so
// that the tests share nothing and leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/awkward_database.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

// Each sheet's cells written back as UTF-8 CSV, every text cell quoted.
constexpr const char* TO_CSV =
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,false,false,false";

// What LibreOffice gives back of a value that is a cell of lines: every
// CR LF, and every CR left, as an LF.
std::string breaksAsLf(const std::string& utf8) {
  std::string lf;
  for (size_t i = 0; i < utf8.size(); ++i)
    if (utf8[i] != '\r') lf += utf8[i];
    else if (i + 1 == utf8.size() || utf8[i + 1] != '\n') lf += '\n';
  return lf;
}

// A cell of the workbook that holds an LF is one of lines, whose breaks
// are all alike; a CR in any other cell is kept.
std::string breaksOfLinesAsLf(const std::string& utf8) {
  return utf8.find('\n') == std::string::npos ? utf8 : breaksAsLf(utf8);
}

struct LibreOfficeTest : ::testing::Test {
  void SetUp() override {
    if (!installed("soffice") || !installed("python3")) GTEST_SKIP() << "no soffice or no python3";
    folder.write("READERS.FVD", awkwardDatabase());
    const char* script = AWKWARD_CSV_SCRIPT;
    folder.write("read.py", Bytes(script, script + strlen(script)));
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // No process runs with the profile (the bracket keeps grep from
    // finding itself), and the temporary folder is empty.
    EXPECT_EQ(runIn(folder, "(grep -las -- \"$PWD/profil[e]\" /proc/[0-9]*/cmdline | wc -l; "
                            "ls -A tmp)"),
              "0\n");
  }
  void exportAs(const std::string& file, std::vector<std::string> args) {
    args.insert(args.end(), {"-q", "-o", file, "READERS.FVD"});
    ToolRun run = runTool(FVEXPORT_PATH, args, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // soffice with the arguments, its output into the folder lo.
  void soffice(const std::string& args) {
    runIn(folder,
          "mkdir -p tmp && TMPDIR=$PWD/tmp soffice -env:UserInstallation=file://$PWD/profile "
          "--headless " + args + " --outdir lo");
  }
  TempFolder folder;
};

TEST_F(LibreOfficeTest, TheWorkbookComesBackByteForByteButTheBreaksOfACellOfLinesAsLf) {
  exportAs("out.xlsx", {"-f", "xlsx"});
  soffice(std::string("--convert-to '") + TO_CSV + "' out.xlsx");
  EXPECT_EQ(runIn(folder, "python3 read.py lo/out.csv"), awkwardReadBack(breaksOfLinesAsLf));
}

TEST_F(LibreOfficeTest, TheCsvComesBackByteForByteButItsLineBreaksAsLf) {
  exportAs("out.csv", {"-f", "csv", "--quote-all"});
  soffice(std::string("--infilter='CSV:44,34,76,1,,0,true' --convert-to '") + TO_CSV + "' out.csv");
  EXPECT_EQ(runIn(folder, "python3 read.py lo/out.csv"), awkwardReadBack(breaksAsLf));
}

}  // namespace
}  // namespace fv::test
