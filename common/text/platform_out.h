// Standard output gathered on the stack: the pieces of a line collect in a
// small buffer that goes to writeOut when it is full and at the end, so
// that a line made of many fields costs one call. A piece longer than the
// room left goes out after what is pending, directly. The formatter and
// the cleaner's listing lines both write through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

class PlatformOut {
 public:
  explicit PlatformOut(Platform& sys) : sys_(sys) {}
  PlatformOut(const PlatformOut&) = delete;
  PlatformOut& operator=(const PlatformOut&) = delete;
  ~PlatformOut() { flush(); }

  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }

  void put(std::string_view text) {
    if (text.size() > buffer_.size() - used_) {
      flush();
      if (text.size() >= buffer_.size()) {
        sys_.writeOut(text);
        return;
      }
    }
    copyShort(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  void fill(char c, size_t count) {
    while (count > 0) {
      if (used_ == buffer_.size()) flush();
      size_t n = std::min(count, buffer_.size() - used_);
      std::memset(buffer_.data() + used_, c, n);
      used_ += n;
      count -= n;
    }
  }

  // Room for n characters (at most the buffer's size) to be written
  // through the pointer given; commit takes the place behind the last one
  // written. Lines made this way keep their place in a local, which the
  // compiler holds in a register.
  char* reserve(size_t n) {
    if (buffer_.size() - used_ < n) flush();
    return buffer_.data() + used_;
  }
  void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }

  // Hands what is gathered to writeOut; the destructor does it too.
  void flush() {
    if (used_ > 0) sys_.writeOut(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

 private:
  // Copies a run of a few bytes without a call: two fixed-size copies that
  // overlap cover any length up to twice their size. Longer runs go to
  // memcpy.
  static void copyShort(char* to, const char* from, size_t n) {
    if (n >= 16) {
      std::memcpy(to, from, n);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }

  Platform& sys_;
  std::array<char, 512> buffer_;
  size_t used_ = 0;
};

}  // namespace fv
