// What putting the output file in place takes of the system: a new file
// made beside it and renamed over it in one step.
#pragma once

#include <memory>
#include <string>

#include "common/platform.h"

namespace fv {

class OutputFolder {
 public:
  virtual ~OutputFolder() = default;
  // A new empty file at path, open for writing, with the permission bits a
  // new file gets. Null when something is there already or it cannot be
  // made, with the system's error code in error.
  virtual std::unique_ptr<File> createFile(const std::string& path, int& error) = 0;
  // Puts the file at from in the place of to, replacing what is there, in
  // one step: a reader of to sees the old file or the new one, never part.
  virtual bool renameFile(const std::string& from, const std::string& to) = 0;
  virtual bool removeFile(const std::string& path) = 0;
};

}  // namespace fv
