// Standard output gathered on the stack: the pieces of a line collect in a
// small block that goes to writeOut when it is full and at the end, so
// that a line made of many fields costs one call. The formatter and the
// cleaner's listing lines both write through it.
#pragma once

#include <array>
#include <string_view>

#include "common/platform/output_buffer.h"
#include "common/platform/platform.h"

namespace fv {

class PlatformOut final : private OutputBuffer::Drain {
 public:
  explicit PlatformOut(Platform& sys) : sys_(sys), buffer_(room_, *this) {}
  ~PlatformOut() { flush(); }

  void put(char c) { buffer_.put(c); }
  void put(std::string_view text) { buffer_.put(text); }
  void fill(char c, size_t count) { buffer_.fill(c, count); }
  char* reserve(size_t n) { return buffer_.reserve(n); }
  void commit(const char* end) { buffer_.commit(end); }
  // Hands what is gathered to writeOut; the destructor does it too.
  void flush() { buffer_.flush(); }

 private:
  // The platform keeps a failure of standard output for outFailure().
  bool take(std::string_view bytes) override {
    sys_.writeOut(bytes);
    return true;
  }

  Platform& sys_;
  std::array<char, 512> room_;
  OutputBuffer buffer_;
};

}  // namespace fv
