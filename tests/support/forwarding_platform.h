// A platform that hands every call to another one, for tests that change
// one thing about a platform and keep the rest.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/platform/platform.h"

namespace fv::test {

// Passes each call to the platform it was given and returns that platform's answer unchanged, so a
// test subclass overrides just the calls it wants to alter. It keeps no state but the reference.
// An override is seen only by callers that hold the wrapper: when the inner platform calls one of
// its own methods, that call does not come back through here. A virtual method added to Platform
// with a default body needs a forwarder here too, or the default would hide the inner platform's
// behaviour.
class ForwardingPlatform : public Platform {
 public:
  // The inner platform is not owned and must outlive this object.
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  std::unique_ptr<File> openFile(const std::string& path, OpenMode mode,
                                 OpenError& error) override {
    // The File comes back as the inner platform made it, so its later calls do not pass through
    // this class. To change reads or writes, an override has to wrap the File it returns.
    return inner_.openFile(path, mode, error);
  }
  std::unique_ptr<File> openOwnFile(const std::string& path, OpenMode mode,
                                    OpenError& error) override {
    return inner_.openOwnFile(path, mode, error);
  }
  std::unique_ptr<File> createHidden(const std::string& path, const std::string& modelPath,
                                     int& error) override {
    return inner_.createHidden(path, modelPath, error);
  }
  std::unique_ptr<File> createFile(const std::string& path, const std::string& modelPath,
                                   int& error) override {
    return inner_.createFile(path, modelPath, error);
  }
  std::unique_ptr<File> openForWriting(const std::string& path, int& error) override {
    return inner_.openForWriting(path, error);
  }
  std::string resolvedPath(const std::string& path) override { return inner_.resolvedPath(path); }
  std::string errorText(int code) override { return inner_.errorText(code); }
  bool renameFile(const std::string& from, const std::string& to) override {
    return inner_.renameFile(from, to);
  }
  bool sameFile(const std::string& a, const std::string& b) override {
    return inner_.sameFile(a, b);
  }
  bool removeFile(const std::string& path) override { return inner_.removeFile(path); }
  PathKind pathKind(const std::string& path) override { return inner_.pathKind(path); }
  size_t pathLengthMax() override { return inner_.pathLengthMax(); }
  bool syncFolderOf(const std::string& path) override { return inner_.syncFolderOf(path); }
  std::unique_ptr<DirSearch> search(std::string_view pattern, uint8_t mask) override {
    return inner_.search(pattern, mask);
  }
  LocalTime localTime() override { return inner_.localTime(); }
  // Blocks pass through with pointer and size untouched, so the three heap calls must agree: a
  // subclass that changes the pointer or size here has to undo that in release and allocatedSize.
  void* allocate(size_t n) override { return inner_.allocate(n); }
  bool release(void* block, size_t n) override { return inner_.release(block, n); }
  size_t allocatedSize(const void* block) override { return inner_.allocatedSize(block); }
  void writeOut(std::string_view text) override { inner_.writeOut(text); }
  void flushOut() override { inner_.flushOut(); }
  OutputFailure outFailure() override { return inner_.outFailure(); }
  bool outIsTerminal() override { return inner_.outIsTerminal(); }
  void writeErr(std::string_view text) override { inner_.writeErr(text); }
  int stopRequested() override { return inner_.stopRequested(); }
  void endBySignal(int signal) override { inner_.endBySignal(signal); }

 private:
  Platform& inner_;
};

}  // namespace fv::test
