// The last line of a program's output, with its line end: where the tools
// say how a file was left.
#pragma once

#include <string>

namespace fv::test {

inline std::string lastLine(const std::string& text) {
  size_t start = text.rfind('\n', text.size() < 2 ? 0 : text.size() - 2);
  return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace fv::test
