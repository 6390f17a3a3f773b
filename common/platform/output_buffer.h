// Standard output as both platform layers give it: unbuffered on a
// terminal, so that a user sees each line as it comes; otherwise gathered
// into large writes, so that a long listing costs few system calls. Once a
// write fails, nobody reads any more: the rest is dropped, and the program
// goes on with its work.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fv {

class OutputBuffer {
 public:
  // rawWrite puts bytes out on the system's standard output; false when
  // they could not all go.
  using RawWrite = std::function<bool(const char* data, size_t n)>;

  OutputBuffer(bool toTerminal, RawWrite rawWrite);

  void write(std::string_view text);
  void flush();
  bool broken() const { return broken_; }

 private:
  void put(const char* data, size_t n);

  static constexpr size_t OUT_BUFFER_SIZE = 1 << 16;

  bool toTerminal_;
  RawWrite rawWrite_;
  std::string pending_;
  bool broken_ = false;
};

}  // namespace fv
