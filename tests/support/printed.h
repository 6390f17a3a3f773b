// What print() puts out for a format text and its arguments, as a string:
// the formatter checked through the path the programs print by.
#pragma once

#include <string>
#include <type_traits>

#include "common/text/format.h"
#include "tests/support/fake_platform.h"

namespace fv::test {

template <class... Args>
std::string printed(FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
  FakePlatform sys;
  print(sys, format, args...);
  return sys.out();
}

}  // namespace fv::test
