// The file that -o names. A regular file, or a name that is free, gets the
// export through a temporary file beside it, which takes its place only
// when the export has ended well: a run that fails or is stopped leaves no
// file that looks complete, and what was at that name stays until then,
// with its permission bits (and owner and group where they may be set)
// kept by the new file. A link to a regular file stays a link: the file
// it leads to is the one replaced. Anything else that is there (a pipe, a
// device, /dev/stdout) is written into as it stands and never renamed
// over.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

class OutputFile {
 public:
  // Null when the output cannot be opened, or no temporary file made
  // beside it, with why in error.
  static std::unique_ptr<OutputFile> open(Platform& sys, const std::string& path,
                                          std::string& error);
  // A temporary file that was not put in place is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  File& file() { return *file_; }
  // Empty when the output is written where it stands.
  const std::string& temporaryPath() const { return temporaryPath_; }
  // Makes the export durable, then puts it in place. False when a step
  // failed; the temporary file is gone then and what was at the name stays.
  bool commit();

 private:
  OutputFile(Platform& sys, std::string path, std::string temporaryPath,
             std::unique_ptr<File> file);
  static std::unique_ptr<OutputFile> replacing(Platform& sys, const std::string& path,
                                               const std::string& modelPath, std::string& error);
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
