// Readers of the exports that nobody here wrote (python3, jq, sqlite3), run
// through the shell in a test's folder.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"

namespace fv::test {

bool installed(const std::string& program);

// Runs the command line in the folder and gives what it printed on
// standard output; a failing command fails the test.
std::string runIn(const TempFolder& folder, const std::string& command);

}  // namespace fv::test
