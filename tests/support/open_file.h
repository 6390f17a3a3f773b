// A file opened through a platform, for tests that do not look at why one
// did not open.
#pragma once

#include <memory>
#include <string>

#include "common/platform/platform.h"

namespace fv::test {

inline std::unique_ptr<File> openFile(Platform& sys, const std::string& path, OpenMode mode) {
  OpenError error = OpenError::None;
  return sys.openFile(path, mode, error);
}

}  // namespace fv::test
