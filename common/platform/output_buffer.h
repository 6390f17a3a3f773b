// Output gathered in a block of memory and handed on whole: standard
// output below the platform seam, the pieces of a line above it and the
// exporter's records all write through it, so that many small pieces cost
// one call. A piece larger than the room left goes out after what is
// pending; one as large as the whole block goes out directly. Once the
// drain has failed, nobody reads any more: the rest is dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace fv {

class OutputBuffer {
 public:
  // Where the gathered bytes go; take() puts them all out, false when
  // they could not all go.
  class Drain {
   public:
    virtual bool take(std::string_view bytes) = 0;

   protected:
    ~Drain() = default;
  };

  OutputBuffer(std::span<char> room, Drain& drain) : room_(room), drain_(drain) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void put(char c) {
    if (used_ == room_.size()) flush();
    room_[used_++] = c;
  }

  void put(std::string_view text) {
    if (text.size() > room_.size() - used_ || text.size() == room_.size()) {
      flush();
      if (text.size() >= room_.size()) return hand(text);
    }
    copyShort(room_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  void fill(char c, size_t count) {
    while (count > 0) {
      if (used_ == room_.size()) flush();
      size_t n = std::min(count, room_.size() - used_);
      std::memset(room_.data() + used_, c, n);
      used_ += n;
      count -= n;
    }
  }

  // Room for n characters (at most the block's size) to be written
  // through the pointer given; commit takes the place behind the last one
  // written. Lines made this way keep their place in a local, which the
  // compiler holds in a register.
  char* reserve(size_t n) {
    if (room_.size() - used_ < n) flush();
    return room_.data() + used_;
  }
  void commit(const char* end) { used_ = static_cast<size_t>(end - room_.data()); }

  // Hands what is gathered to the drain.
  void flush();

  bool failed() const { return failed_; }
  // The bytes gathered and not yet handed on.
  size_t pending() const { return used_; }

  // Copies a run of a few bytes without a call: two fixed-size copies that
  // overlap cover any length up to twice their size. Longer runs go to
  // memcpy. For the writers that put pieces together in reserved room.
  static void copyShort(char* to, const char* from, size_t n) {
    if (n > 32) {
      std::memcpy(to, from, n);
    } else if (n >= 16) {
      std::memcpy(to, from, 16);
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

 private:
  // Out of line: once per block, while the puts around it stay small
  // enough to be inlined.
  void hand(std::string_view bytes);

  std::span<char> room_;
  Drain& drain_;
  size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace fv
