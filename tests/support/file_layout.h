// A database file laid out for one case of a parameterized test, which
// names the case in the test's name and in its failure messages.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/fake_platform.h"

namespace fv::test {

struct Layout {
  const char* name;
  Bytes file;
};

inline void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

inline std::string layoutName(const ::testing::TestParamInfo<Layout>& info) { return info.param.name; }

}  // namespace fv::test
