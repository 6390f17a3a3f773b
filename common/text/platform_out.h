// Standard output built in place: the pieces of a line are written straight
// into the room the platform gives (on the host, its output block), which
// goes out when it is full and at the end, so that a line made of many
// fields costs two calls and no copy. The formatter and the cleaner's
// listing lines both write through it. While one is open, nothing else
// writes to standard output.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

// Copies a piece of a line, mostly a few bytes and at most the room, in
// fixed-size pieces that the compiler makes single moves, the last one
// overlapping the one before: a call, or the string instruction that a
// copy of a variable length becomes, costs more than such a copy itself.
inline void copyLineText(char* to, const char* from, size_t n) {
  if (n >= 16) {
    for (size_t done = 16; done < n; done += 16) std::memcpy(to + done - 16, from + done - 16, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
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

class PlatformOut final {
 public:
  explicit PlatformOut(Platform& sys) : sys_(sys) {}
  ~PlatformOut() { flush(); }
  PlatformOut(const PlatformOut&) = delete;
  PlatformOut& operator=(const PlatformOut&) = delete;

  void put(char c) {
    char* p = reserve(1);
    *p = c;
    commit(p + 1);
  }

  void put(std::string_view text) {
    if (text.size() > Platform::OUT_ROOM) return putLong(text);
    char* p = reserve(text.size());
    copyLineText(p, text.data(), text.size());
    commit(p + text.size());
  }

  void fill(char c, size_t count);

  // Room for n characters, n at most Platform::OUT_ROOM, to be written
  // through the pointer given; commit takes the place behind the last one
  // written. Lines made this way keep their place in a local, which the
  // compiler holds in a register.
  char* reserve(size_t n) { return static_cast<size_t>(end_ - at_) >= n ? at_ : moreRoom(); }
  void commit(const char* end) { at_ += end - at_; }

  // Puts out what is built; the destructor does it too.
  void flush() {
    if (at_ != nullptr) sys_.commitOut(at_);
    at_ = end_ = nullptr;
  }

 private:
  // Out of line: once per line, while the puts around it stay small enough
  // to be inlined.
  char* moreRoom();
  void putLong(std::string_view text);

  Platform& sys_;
  // The room reserved and not yet committed, [at_, end_).
  char* at_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace fv
