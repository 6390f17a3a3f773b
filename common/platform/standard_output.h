// Standard output as both platform layers give it: unbuffered on a
// terminal, so that a user sees each line as it comes; otherwise gathered
// into large writes, so that a long listing costs few system calls. Once a
// write fails, the rest is dropped, and the program goes on with its work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "common/platform/output_buffer.h"

namespace fv {

class StandardOutput final : private OutputBuffer::Drain {
 public:
  // rawWrite puts bytes out on the system's standard output; false when
  // they could not all go.
  using RawWrite = std::function<bool(const char* data, size_t n)>;

  StandardOutput(bool toTerminal, RawWrite rawWrite);

  void write(std::string_view text) {
    buffer_.put(text);
    if (toTerminal_) buffer_.flush();
  }
  // Room for n bytes written in place, which commit puts out up to end.
  char* reserve(size_t n) { return buffer_.reserve(n); }
  void commit(const char* end) {
    buffer_.commit(end);
    if (toTerminal_) buffer_.flush();
  }
  void flush() { buffer_.flush(); }
  bool broken() const { return buffer_.failed(); }
  bool toTerminal() const { return toTerminal_; }

 private:
  bool take(std::string_view bytes) override { return rawWrite_(bytes.data(), bytes.size()); }

  static constexpr size_t OUT_BUFFER_SIZE = 1 << 16;

  bool toTerminal_;
  RawWrite rawWrite_;
  std::unique_ptr<char[]> room_;
  OutputBuffer buffer_;
};

}  // namespace fv
