// Where the exported text goes: standard output through the platform, or
// the file that -o names. The writers hand it small pieces, gathered into
// large writes. Once a write has failed, the rest is dropped and the
// failure stays for finish() to tell.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "common/platform/output_buffer.h"
#include "common/platform/platform.h"

namespace fv {

class OutputSink : private OutputBuffer::Drain {
 public:
  virtual ~OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  void write(std::string_view text) { buffer_.put(text); }
  void write(char c) { buffer_.put(c); }
  // Puts out what is pending; false when any write failed.
  bool finish();
  bool failed() const { return buffer_.failed() || concludeFailed_; }

  static constexpr size_t GATHER_SIZE = 1 << 16;

 protected:
  OutputSink();
  // Puts all the bytes out; false when they could not all go.
  virtual bool emit(std::string_view bytes) = 0;
  // Called by finish() after the last emit(); false when that failed.
  virtual bool conclude() { return true; }

 private:
  bool take(std::string_view bytes) override { return emit(bytes); }

  std::unique_ptr<char[]> room_;
  OutputBuffer buffer_;
  bool concludeFailed_ = false;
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
