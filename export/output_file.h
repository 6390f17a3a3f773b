// The file that -o names. The export goes into a temporary file beside it,
// which takes its name only when the export has ended well: a run that
// fails or is stopped leaves no file that looks complete, and what was at
// that name before stays until then.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

class OutputFile {
 public:
  // Null when no temporary file could be made beside path, with the
  // system's error code in error.
  static std::unique_ptr<OutputFile> create(Platform& sys, const std::string& path,
                                            int& error);
  // A temporary file that was not put in place is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  File& file() { return *file_; }
  const std::string& temporaryPath() const { return temporaryPath_; }
  // Makes the export durable, then puts it in place. False when a step
  // failed; the temporary file is gone then and what was at the name stays.
  bool commit();

 private:
  OutputFile(Platform& sys, std::string path, std::string temporaryPath,
             std::unique_ptr<File> file);
  void abandon();

  Platform& sys_;
  std::string path_;
  std::string temporaryPath_;
  std::unique_ptr<File> file_;
  bool settled_ = false;
};

// The name of the attempt-th temporary file for path (from 1): beside it,
// under a dot name ending in ".part" that no database pattern matches.
std::string temporaryPathFor(std::string_view path, int attempt);

// Whether two names lead to the same place, by their spelling: "./a/../b"
// and "b" do. The output must never be the input's own path.
bool isSamePath(std::string_view a, std::string_view b);

}  // namespace fv
