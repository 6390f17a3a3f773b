// A folder of real files for the tests of the host platform and of the
// built programs.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/fixture_writer.h"

namespace fv::test {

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

}  // namespace fv::test
