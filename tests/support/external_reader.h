// Readers of the exports that nobody here wrote (python3, jq, sqlite3), run
// through the shell in a test's folder.
#pragma once

#include <string>

#include "tests/support/temp_folder.h"

namespace fv::test {

bool installed(const std::string& program);
// Debian's own python3, which the modules of Debian's packages
// (python3-vobject, python3-icalendar) are installed for, whatever other
// python3 comes first on the PATH.
inline constexpr const char* DEBIAN_PYTHON = "/usr/bin/python3";
// Whether Debian's python3 is there and imports the module.
bool pythonHas(const std::string& module);

// Runs the command line in the folder and gives what it printed on
// standard output; a failing command fails the test.
std::string runIn(const TempFolder& folder, const std::string& command);

// The bytes as lower-case hexadecimal digits, for a reader's script to
// compare with what it read back, whatever the bytes are.
std::string hexOf(const std::string& text);

}  // namespace fv::test
