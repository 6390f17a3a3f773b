#include "common/platform/output_buffer.h"

#include <utility>

namespace fv {

OutputBuffer::OutputBuffer(bool toTerminal, RawWrite rawWrite)
    : toTerminal_(toTerminal), rawWrite_(std::move(rawWrite)) {
  if (!toTerminal_) pending_.reserve(OUT_BUFFER_SIZE);
}

void OutputBuffer::write(std::string_view text) {
  if (broken_) return;
  if (toTerminal_) {
    put(text.data(), text.size());
    return;
  }
  if (pending_.size() + text.size() > OUT_BUFFER_SIZE) flush();
  if (text.size() >= OUT_BUFFER_SIZE) {
    put(text.data(), text.size());
    return;
  }
  pending_.append(text);
}

void OutputBuffer::flush() {
  if (!pending_.empty()) put(pending_.data(), pending_.size());
  pending_.clear();
}

void OutputBuffer::put(const char* data, size_t n) {
  if (!broken_ && !rawWrite_(data, n)) broken_ = true;
}

}  // namespace fv
