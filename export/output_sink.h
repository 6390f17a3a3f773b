// Where the exported text goes: standard output through the platform, or
// the file that -o names. The writers hand it small pieces, gathered into
// large writes. Once a write has failed, the rest is dropped and the
// failure stays for finish() to tell.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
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
  // Room for n bytes (at most GATHER_SIZE) to be written through the
  // pointer given, and the place behind the last one written: a writer
  // that knows a piece's length puts it together in the buffer itself.
  char* reserve(size_t n) { return buffer_.reserve(n); }
  void commit(const char* end) { buffer_.commit(end); }
  // Puts out what is pending; false when any write failed.
  bool finish();
  bool failed() const { return buffer_.failed() || concludeFailed_; }
  // The bytes written and not yet put out.
  size_t pending() const { return buffer_.pending(); }
  // Once failed: whether the reader went away, which ends a run quietly.
  virtual bool readerGone() const { return false; }
  // Where the export goes and why it could not be written, for a message.
  virtual std::string name() const { return "output"; }
  virtual std::string whyFailed() const { return "writing the export failed"; }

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
  bool readerGone() const override { return sys_.outFailure() == OutputFailure::ReaderGone; }
  std::string name() const override { return "standard output"; }

 private:
  bool emit(std::string_view bytes) override;
  bool conclude() override;

  Platform& sys_;
};

// An open file, written from where it stands; path is its name in messages.
class FileSink final : public OutputSink {
 public:
  FileSink(Platform& sys, File& file, std::string path)
      : sys_(sys), file_(file), path_(std::move(path)) {}
  std::string name() const override { return path_; }
  std::string whyFailed() const override {
    return "cannot be written: " + sys_.errorText(error_);
  }

 private:
  bool emit(std::string_view bytes) override;

  Platform& sys_;
  File& file_;
  std::string path_;
  int error_ = 0;  // the system's code for the write that failed
};

}  // namespace fv
