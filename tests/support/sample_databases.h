// The databases of samples/, a small one of each kind for a user to try
// every tool on; every example of the README and the manuals runs on them.
// They are written from code, so that `fvfixture samples samples` makes
// them again byte for byte.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fixture_writer.h"

namespace fv::test {

struct SampleFile {
  std::string name;
  Bytes bytes;
};

// In the order of their names.
std::vector<SampleFile> sampleDatabases();

}  // namespace fv::test
