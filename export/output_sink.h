// Where the exported text goes: standard output through the platform, or
// the file that -o names. The writers hand it small pieces; it gathers them
// into large writes. Once a write has failed, the rest is dropped and the
// failure stays for finish() to tell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  // A piece that fits goes into the buffer; one larger than the buffer's
  // room goes after what is pending.
  void write(std::string_view text) {
    if (text.size() > GATHER_SIZE - filled_) return writeLong(text);
    std::copy(text.begin(), text.end(), pending_.get() + filled_);
    filled_ += text.size();
    if (filled_ == GATHER_SIZE) drain();
  }
  void write(char c) {
    if (filled_ == GATHER_SIZE) drain();
    pending_[filled_++] = c;
  }
  // Puts out what is pending; false when any write failed.
  bool finish();
  bool failed() const { return failed_; }

  static constexpr size_t GATHER_SIZE = 1 << 16;

 protected:
  OutputSink();
  // Puts all the bytes out; false when they could not all go.
  virtual bool emit(std::string_view bytes) = 0;
  // Called by finish() after the last emit(); false when that failed.
  virtual bool conclude() { return true; }

 private:
  void drain();
  void writeLong(std::string_view text);

  std::unique_ptr<char[]> pending_;
  size_t filled_ = 0;
  bool failed_ = false;
};

// The platform's standard output; the platform says why it failed.
class StandardOutputSink final : public OutputSink {
 public:
  explicit StandardOutputSink(Platform& sys) : sys_(sys) {}

 private:
  bool emit(std::string_view bytes) override;
  bool conclude() override;

  Platform& sys_;
};

// An open file, written from where it stands.
class FileSink final : public OutputSink {
 public:
  explicit FileSink(File& file) : file_(file) {}

 private:
  bool emit(std::string_view bytes) override;

  File& file_;
};

}  // namespace fv
