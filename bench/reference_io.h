// The plain input and output the benchmark's references share: the file
// read by read(2) through one 1 MiB buffer, the output gathered in another
// and handed to write(2) when a piece would not fit. A read error is taken
// for the end of the file; a failed write drops the rest of the buffer.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ref {

constexpr size_t BUFFER_SIZE = 1 << 20;

class Output {
 public:
  ~Output() { flush(); }
  // Room for n more bytes.
  char* room(size_t n) {
    if (BUFFER_SIZE - used_ < n) flush();
    return &buffer_[used_];
  }
  void done(char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }
  void flush() {
    for (size_t at = 0; at < used_;) {
      ssize_t n = write(1, &buffer_[at], used_ - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    used_ = 0;
  }

 private:
  std::vector<char> buffer_ = std::vector<char>(BUFFER_SIZE);
  size_t used_ = 0;
};

// The part not walked yet moves to the front and the rest of the buffer is
// filled from the file.
class Input {
 public:
  explicit Input(int fd) : fd_(fd) {}
  const uint8_t* next() const { return &buffer_[used_]; }
  size_t left() const { return filled_ - used_; }
  bool atEnd() const { return atEnd_; }
  void advance(size_t n) { used_ += n; }
  void refill() {
    std::memmove(buffer_.data(), next(), left());
    filled_ = left();
    used_ = 0;
    while (filled_ < BUFFER_SIZE && !atEnd_) {
      ssize_t n = read(fd_, &buffer_[filled_], BUFFER_SIZE - filled_);
      if (n <= 0) atEnd_ = true;
      else filled_ += static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(BUFFER_SIZE);
  size_t filled_ = 0, used_ = 0;
  bool atEnd_ = false;
};

// The bytes at p, and where they end.
inline char* text(char* p, const void* bytes, size_t n) {
  return static_cast<char*>(std::memcpy(p, bytes, n)) + n;
}
inline char* text(char* p, const char* literal) { return text(p, literal, std::strlen(literal)); }

}  // namespace ref
