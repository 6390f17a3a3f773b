/*
 * Empties the block through the drain, even after a failure, so later puts find room.
 */
#include "common/platform/output_buffer.h"

namespace fv {

void OutputBuffer::flush() {
  if (used_ > 0) hand(std::string_view(room_.data(), used_));
  used_ = 0;
}

void OutputBuffer::hand(std::string_view bytes) {
  if (!failed_ && !drain_.take(bytes)) failed_ = true;
}

}  // namespace fv
