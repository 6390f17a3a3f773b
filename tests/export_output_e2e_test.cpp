// Where -o puts the export: a regular file replaced whole with its mode
// kept, a link left a link, a pipe or a device written into as it stands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/dos_date.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

namespace fs = std::filesystem;

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes notes() {
  return FixtureWriter(FreeForm, "NOTES")
      .record({Base, textBytes("a note"), 1, packDate(1994, 5, 1), packTime(12, 0, 0)})
      .bytes();
}

// Each test gets its own folder with a small database, and the reference for its comparisons is
// what the exporter writes to standard output when no -o is given.
struct OutputTest : ::testing::Test {
  void SetUp() override {
    if (!std::string_view(FV_TOOL_RUNNER).empty()) GTEST_SKIP() << "POSIX files only";
    folder.write("NOTES.FVD", notes());
    expected = runTool(FVEXPORT_PATH, {"-q", "NOTES.FVD"}, folder.path()).out;
    // An empty reference would let the tests pass with empty output files.
    ASSERT_FALSE(expected.empty());
  }
  ToolRun run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-q", "NOTES.FVD"};
    all.insert(all.end(), args.begin(), args.end());
    return runTool(FVEXPORT_PATH, all, folder.path());
  }
  // Runs the exporter through bash, "$0" standing for it.
  std::string shell(const std::string& script) {
    // The script is put between single quotes, so it must not contain any itself.
    return runIn(folder, "bash -c '" + script + "' '" + std::string(FVEXPORT_PATH) + "'");
  }
  fs::file_status statusOf(const std::string& name) const {
    // Looks at the name itself without following a link; a plain status call would report the
    // link's target.
    return fs::symlink_status(folder.path() / name);
  }
  TempFolder folder;
  std::string expected;
};

TEST_F(OutputTest, ARegularFileIsReplacedWithItsModeAndALinkStaysALink) {
  folder.write("plain.jsonl", Bytes{'o', 'l', 'd'});
  folder.write("target.jsonl", Bytes{'o', 'l', 'd'});
  ::chmod((folder.path() / "plain.jsonl").c_str(), 0640);
  fs::create_symlink("target.jsonl", folder.path() / "link.jsonl");
  // An existing file, a link to an existing file and a name not yet taken.
  for (const char* name : {"plain.jsonl", "link.jsonl", "new.jsonl"}) {
    ToolRun r = run({"-o", name});
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(r.out, "") << name;
  }
  EXPECT_EQ(textOf(folder.read("plain.jsonl")), expected);
  // The mask leaves out the set-id and sticky bits; what remains must be the 0640 set above.
  EXPECT_EQ(statusOf("plain.jsonl").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(statusOf("link.jsonl").type(), fs::file_type::symlink);
  EXPECT_EQ(textOf(folder.read("target.jsonl")), expected);
  EXPECT_EQ(textOf(folder.read("new.jsonl")), expected);
  // No temporary file may stay behind. grep -c prints 0 but fails when nothing matches, hence the
  // true after it.
  EXPECT_EQ(shell("ls -a | grep -c part || true"), "0\n");
}

TEST_F(OutputTest, APipeADeviceAndStandardOutputAreWrittenInto) {
  // Opening a pipe for writing waits for a reader, so cat is started first, in the background;
  // wait lets it finish before from-pipe is read. The only output caught here is the status of the
  // run into /dev/null.
  EXPECT_EQ(shell("mkfifo pipe; cat pipe >from-pipe & \"$0\" -q NOTES.FVD -o pipe; wait; "
                  "\"$0\" -q NOTES.FVD -o /dev/stdout | cat >from-stdout; "
                  "\"$0\" -q NOTES.FVD -o /dev/null; echo $?"),
            "0\n");
  // Had the export been moved into place as for a regular file, the name would no longer be a
  // pipe.
  EXPECT_EQ(statusOf("pipe").type(), fs::file_type::fifo);
  EXPECT_EQ(textOf(folder.read("from-pipe")), expected);
  EXPECT_EQ(textOf(folder.read("from-stdout")), expected);
  ToolRun dash = run({"-o", "-"});
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.out, expected);
  // The dash stands for standard output and must not be taken as a file name.
  EXPECT_FALSE(fs::exists(folder.path() / "-"));
}

TEST_F(OutputTest, AnOutputThatCannotBeWrittenIsNamedWithTheSystemsWords) {
  fs::create_directory(folder.path() / "sub");
  ToolRun intoFolder = run({"-o", "sub"});
  EXPECT_EQ(intoFolder.status, 2);
  EXPECT_EQ(intoFolder.err, "fvexport: sub: is a directory\n");
  ToolRun nowhere = run({"-o", "missing/x.jsonl"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.err,
            "fvexport: missing/x.jsonl: no temporary file can be made beside it: No such file or "
            "directory\n");
  // On Linux each write to this device fails as if the disk were full, which tests an error that
  // comes only after the output was opened. Systems without it skip this part.
  if (fs::exists("/dev/full")) {
    ToolRun full = run({"-o", "/dev/full"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "fvexport: /dev/full: cannot be written: No space left on device\n");
  }
}

}  // namespace
}  // namespace fv::test
