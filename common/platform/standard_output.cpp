/*
 * Allocates the 65536-byte room before the buffer that spans it, with this object as its drain.
 */
#include "common/platform/standard_output.h"

#include <utility>

namespace fv {

StandardOutput::StandardOutput(bool toTerminal, RawWrite rawWrite)
    : toTerminal_(toTerminal),
      rawWrite_(std::move(rawWrite)),
      room_(std::make_unique<char[]>(OUT_BUFFER_SIZE)),
      buffer_(std::span<char>(room_.get(), OUT_BUFFER_SIZE), *this) {}

}  // namespace fv
