// What the POSIX and the Win32 layer have alike: the buffers around every
// database file they open, the heap with its sizes, standard output, and
// the packing of the stamps that the directory search reports.
// Each layer adds its files, its folders, its clock and its signals.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform/standard_output.h"
#include "common/platform/platform.h"
#include "common/platform/sized_heap.h"

namespace fv {

class HostPlatform : public Platform {
 public:
  // Every record costs a few reads, seeks and writes; the buffers turn
  // them into a few system calls per block, on either system.
  std::unique_ptr<File> openFile(const std::string& path, OpenMode mode,
                                 OpenError& error) final;

  void* allocate(size_t n) final { return heap_.allocate(n); }
  bool release(void* block, size_t n) final { return heap_.release(block, n); }
  size_t allocatedSize(const void* block) final { return heap_.allocatedSize(block); }

  // The bytes go out as they are: line ends stay single line feeds.
  void writeOut(std::string_view text) final { out_.write(text); }
  // Straight in the output's own block.
  char* reserveOut(size_t n) final { return out_.reserve(n); }
  void commitOut(const char* end) final { out_.commit(end); }
  void flushOut() final { out_.flush(); }
  bool outIsTerminal() final { return out_.toTerminal(); }
  OutputFailure outFailure() final {
    return out_.broken() ? failureOfOutput() : OutputFailure::None;
  }

 protected:
  // rawWrite puts bytes on the system's standard output, which is a
  // terminal or not. It must not use the layer's own members: what is
  // still pending goes out when the base goes, after them.
  HostPlatform(bool toTerminal, StandardOutput::RawWrite rawWrite);
  ~HostPlatform() override;

  // The file opened by the system alone, without the buffers; null with
  // the reason in error when it cannot be opened in that mode.
  virtual std::unique_ptr<File> openUnbuffered(const std::string& path, OpenMode mode,
                                               OpenError& error) = 0;
  // Why the last raw write of standard output failed.
  virtual OutputFailure failureOfOutput() = 0;

 private:
  StandardOutput out_;
  SizedHeap heap_;
};

// The change stamps of a match from the local time of the change, packed
// as the records' stamps are; both left 0 when the packed stamps cannot
// hold that time (one before 1980, say).
void stampMatch(const LocalTime& changed, MatchInfo& match);

}  // namespace fv
