/*
 * Runs outside programs through the shell and hands their output back to the tests as text.
 */
#include "tests/support/external_reader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

namespace fv::test {
namespace {

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool pythonHas(const std::string& module) {
  return std::system((std::string(DEBIAN_PYTHON) + " -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string runIn(const TempFolder& folder, const std::string& command) {
  std::string line = "cd '" + folder.path().string() + "' && " + command + " >.out 2>.err";
  int status = std::system(line.c_str());
  // The status must show a normal exit with code 0, so death by a signal fails too; the test goes
  // on and still gets the output.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << command << ": " << textOf(folder.read(".err"));
  return textOf(folder.read(".out"));
}

std::string hexOf(const std::string& text) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that a byte such as 0xE9 gives the indexes 14 and 9, "e9", and never a negative
  // one.
  for (unsigned char c : text) {
    hex += DIGITS[c >> 4];
    hex += DIGITS[c & 0xF];
  }
  return hex;
}

}  // namespace fv::test
