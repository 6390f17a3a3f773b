#include "export/output_file.h"

#include <filesystem>
#include <utility>

namespace fv {
namespace {

// A stale temporary file of a run that was killed keeps its name; the next
// run takes another.
constexpr int TEMPORARY_ATTEMPTS = 16;

// Where the folder part of a path ends: behind its last slash, forward or
// backward, since Windows users write either.
size_t folderLength(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::open(Platform& sys, const std::string& path,
                                             std::string& error) {
  switch (sys.pathKind(path)) {
    case PathKind::Missing: return replacing(sys, path, {}, error);
    case PathKind::Regular: {
      std::string target = sys.resolvedPath(path);
      return replacing(sys, target, target, error);
    }
    case PathKind::Folder: error = "is a directory"; return nullptr;
    case PathKind::Other: break;
  }
  int code = 0;
  std::unique_ptr<File> file = sys.openForWriting(path, code);
  if (!file) {
    error = "cannot be opened for writing: " + sys.errorText(code);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(sys, path, {}, std::move(file)));
}

std::unique_ptr<OutputFile> OutputFile::replacing(Platform& sys, const std::string& path,
                                                  const std::string& modelPath,
                                                  std::string& error) {
  int code = 0;
  for (int attempt = 1; attempt <= TEMPORARY_ATTEMPTS; ++attempt) {
    std::string temporary = temporaryPathFor(path, attempt);
    std::unique_ptr<File> file = sys.createFile(temporary, modelPath, code);
    if (file)
      return std::unique_ptr<OutputFile>(new OutputFile(sys, path, temporary, std::move(file)));
  }
  error = "no temporary file can be made beside it: " + sys.errorText(code);
  return nullptr;
}

OutputFile::OutputFile(Platform& sys, std::string path, std::string temporaryPath,
                       std::unique_ptr<File> file)
    : sys_(sys),
      path_(std::move(path)),
      temporaryPath_(std::move(temporaryPath)),
      file_(std::move(file)) {}

OutputFile::~OutputFile() {
  if (!settled_) abandon();
}

// The data is synced before the rename, so that a crash cannot leave the
// new name on a file whose bytes never reached the disk.
bool OutputFile::commit() {
  if (temporaryPath_.empty()) {
    settled_ = true;
    return file_->close();
  }
  bool written = file_->sync();
  written = file_->close() && written;
  if (!written || !sys_.renameFile(temporaryPath_, path_)) {
    abandon();
    return false;
  }
  settled_ = true;
  return true;
}

void OutputFile::abandon() {
  file_->close();
  if (!temporaryPath_.empty()) sys_.removeFile(temporaryPath_);
  settled_ = true;
}

std::string temporaryPathFor(std::string_view path, int attempt) {
  size_t folder = folderLength(path);
  std::string temporary(path.substr(0, folder));
  temporary += "." + std::string(path.substr(folder)) + ".part";
  if (attempt > 1) temporary += std::to_string(attempt);
  return temporary;
}

bool isSamePath(std::string_view a, std::string_view b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace fv
