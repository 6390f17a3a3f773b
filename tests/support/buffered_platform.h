// The fake platform with every file it opens put behind the file buffers,
// as the host platforms do with the files of a real run.
#pragma once

#include <memory>
#include <string>

#include "common/platform/buffered_file.h"
#include "tests/support/fake_run.h"
#include "tests/support/forwarding_platform.h"

namespace fv::test {

class BufferedPlatform final : public ForwardingPlatform {
 public:
  BufferedPlatform(Platform& inner, uint32_t blockSize)
      : ForwardingPlatform(inner), blockSize_(blockSize) {}

  std::unique_ptr<File> openFile(const std::string& path, OpenMode mode,
                                 OpenError& error) override {
    std::unique_ptr<File> file = ForwardingPlatform::openFile(path, mode, error);
    if (!file) return nullptr;
    return std::make_unique<BufferedFile>(std::move(file), mode, blockSize_);
  }

 private:
  uint32_t blockSize_;
};

inline Wrap throughBuffers(uint32_t blockSize = BufferedFile::BLOCK_SIZE) {
  return [blockSize](FakePlatform& fake) {
    return std::make_unique<BufferedPlatform>(fake, blockSize);
  };
}

}  // namespace fv::test
