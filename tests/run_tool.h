// Runs a built program in a folder of its own and captures what it says,
// for the command-line tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace fv::test {

struct ToolRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the program with the arguments (passed as they are, no shell
// expansion) in the folder, with TZ and LC_ALL pinned. The build's tool
// runner, when it names one (wine, for the Windows programs), starts it.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& folder);

}  // namespace fv::test
