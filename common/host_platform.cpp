/*
 * Puts a BufferedFile over each file that openUnbuffered yields, and flushes the output at
 * destruction.
 */
#include "common/host_platform.h"

#include <utility>

#include "common/buffered_file.h"

namespace fv {

HostPlatform::HostPlatform(bool toTerminal, OutputBuffer::RawWrite rawWrite)
    : out_(toTerminal, std::move(rawWrite)) {}

HostPlatform::~HostPlatform() { flushOut(); }

std::unique_ptr<File> HostPlatform::openFile(const std::string& path, OpenMode mode,
                                             OpenError& error) {
  std::unique_ptr<File> file = openUnbuffered(path, mode, error);
  // BufferedFile uses its inner file without a null check, so a failed open must return here.
  if (!file) return nullptr;
  return std::make_unique<BufferedFile>(std::move(file), mode);
}

}  // namespace fv
