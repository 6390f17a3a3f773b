#include "common/host_platform.h"

#include <utility>

namespace fv {

HostPlatform::HostPlatform(bool toTerminal, OutputBuffer::RawWrite rawWrite)
    : out_(toTerminal, std::move(rawWrite)) {}

HostPlatform::~HostPlatform() { flushOut(); }

}  // namespace fv
