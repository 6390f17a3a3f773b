// Runs a built program in a folder of its own and captures what it says,
// for the command-line tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixture_writer.h"

namespace fv::test {

struct ToolRun {
  std::string out;
  std::string err;
  int status = -1;
};

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const Bytes& bytes) const;
  Bytes read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Runs the program with the arguments (passed as they are, no shell
// expansion) in the folder, with TZ and LC_ALL pinned.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& folder);

}  // namespace fv::test
