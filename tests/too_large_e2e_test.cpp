// A file longer than 32-bit positions reach: both built programs refuse it
// in one line and leave it as it was. The file is sparse, so it costs no
// disk; walked, its zeros would read as hundreds of millions of records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/format/record.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

constexpr uintmax_t TOO_LARGE = (uintmax_t{1} << 32) + 100;

Bytes firstBytes(const std::filesystem::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(n);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

TEST(TooLargeFile, BothToolsRefuseItInOneLineAndLeaveItAsItWas) {
  TempFolder folder;
  Bytes start = FixtureWriter(NameAndAddress, "HUGE").record(Free, Bytes(65535, 0)).bytes();
  folder.write("BIG.FVD", start);
  std::filesystem::path big = folder.path() / "BIG.FVD";
  std::filesystem::resize_file(big, TOO_LARGE);
  auto stamp = std::filesystem::last_write_time(big);

  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases{
      {FVSWEEP_PATH, {"BIG.FVD"}, "BIG.FVD is too large for a Folvex file; left alone\n"},
      {FVSWEEP_PATH, {"BIG.FVD", "-c", "-s", "-a"}, "BIG.FVD is too large for a Folvex file; left alone\n"},
      {FVMEND_PATH, {"BIG.FVD"}, "\"BIG.FVD\" is too large for a Folvex file; left alone.\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.program, c.args, folder.path());
    EXPECT_EQ(run.out, c.out) << c.program;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::filesystem::file_size(big), TOO_LARGE);
    EXPECT_EQ(std::filesystem::last_write_time(big), stamp);
    EXPECT_EQ(firstBytes(big, start.size()), start);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace fv::test
