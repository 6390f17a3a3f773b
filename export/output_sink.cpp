#include "export/output_sink.h"

#include <algorithm>
#include <cstdint>

namespace fv {

OutputSink::OutputSink()
    : room_(std::make_unique<char[]>(GATHER_SIZE)),
      buffer_(std::span<char>(room_.get(), GATHER_SIZE), *this) {}

bool OutputSink::finish() {
  buffer_.flush();
  if (!failed() && !conclude()) concludeFailed_ = true;
  return !failed();
}

bool StandardOutputSink::emit(std::string_view bytes) {
  sys_.writeOut(bytes);
  return sys_.outFailure() == OutputFailure::None;
}

bool StandardOutputSink::conclude() {
  sys_.flushOut();
  return sys_.outFailure() == OutputFailure::None;
}

// A write that puts down fewer bytes than it was given has failed (the
// platform's layers already go on until the system takes all of them).
bool FileSink::emit(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(left, INT32_MAX));
    if (!writeAll(file_, data, chunk)) {
      error_ = file_.lastError();
      return false;
    }
    data += chunk;
    left -= chunk;
  }
  return true;
}

}  // namespace fv
