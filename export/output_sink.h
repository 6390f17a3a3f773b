// Where the exported text goes: standard output through the platform, or
// the file that -o names. The writers hand it small pieces; it gathers them
// into large writes. Once a write has failed, the rest is dropped and the
// failure stays for finish() to tell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace fv {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  void write(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= GATHER_SIZE) drain();
  }
  void write(char c) {
    pending_.push_back(c);
    if (pending_.size() >= GATHER_SIZE) drain();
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

  std::string pending_;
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
