// Standard output written in place: the pieces of a line go straight into
// a window of the platform's own output buffer (reserveOut), which is
// taken up when the line ends or the window is full (commitOut), so that a
// line made of many fields costs two calls and no copy. A piece as long as
// the window goes out on its own. The formatter and the cleaner's listing
// lines both write through it; nothing else may write to standard output
// while one of them holds a window.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/platform/output_buffer.h"
#include "common/platform/platform.h"

namespace fv {

class PlatformOut {
 public:
  explicit PlatformOut(Platform& sys) : sys_(sys) {}
  PlatformOut(const PlatformOut&) = delete;
  PlatformOut& operator=(const PlatformOut&) = delete;
  ~PlatformOut() { flush(); }

  void put(char c) {
    if (next_ == end_) open(1);
    *next_++ = c;
  }

  void put(std::string_view text) {
    if (text.size() > static_cast<size_t>(end_ - next_)) return putBeyond(text);
    copyShort(next_, text.data(), text.size());
    next_ += text.size();
  }

  void fill(char c, size_t count) {
    while (count > 0) {
      if (next_ == end_) open(1);
      size_t n = std::min(count, static_cast<size_t>(end_ - next_));
      std::memset(next_, c, n);
      next_ += n;
      count -= n;
    }
  }

  // Room for n characters (at most the window's size) to be written
  // through the pointer given; commit takes the place behind the last one
  // written. Lines made this way keep their place in a local, which the
  // compiler holds in a register.
  char* reserve(size_t n) {
    if (static_cast<size_t>(end_ - next_) < n) open(n);
    return next_;
  }
  void commit(const char* end) { next_ = const_cast<char*>(end); }

  // Takes up what the window holds; the destructor does it too.
  void flush() {
    if (next_ != nullptr) close();
  }

 private:
  static constexpr size_t WINDOW = 512;

  // Out of line, once a window: the puts around them stay small enough to
  // be inlined.
  void open(size_t n);
  void close();
  void putBeyond(std::string_view text);

  Platform& sys_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace fv
