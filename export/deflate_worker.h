// Deflate on a thread of its own, one block behind the caller: while the
// thread deflates a block and takes its CRC-32, the caller makes the next
// one, so that a workbook takes about as long as the longer of the two
// rather than both. Only the caller writes the output; the thread touches
// nothing but its own buffers and stream.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "export/deflate_stream.h"

namespace fv {

class DeflateWorker {
 public:
  DeflateWorker();
  // Waits for the block at hand, then ends the thread.
  ~DeflateWorker();
  DeflateWorker(const DeflateWorker&) = delete;
  DeflateWorker& operator=(const DeflateWorker&) = delete;

  // Gathers a copy of the bytes; once a block is gathered, hands it to the
  // thread and gives the deflate of the block handed before, once that is
  // done. Gives nothing until then. What it gives holds until the next
  // call.
  std::span<const uint8_t> write(std::span<const uint8_t> bytes);
  // The rest of the stream once its last block is done, and the CRC-32 of
  // all its blocks; the next block begins a new stream.
  std::span<const uint8_t> end(uint32_t& crc);

 private:
  // Deflates in_ into out_, which is made as large as that takes.
  void deflate(std::span<const uint8_t> in, bool last);
  void waitIdle(std::unique_lock<std::mutex>& lock);
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;  // the thread has a block
  bool quit_ = false;
  DeflateStream stream_;
  uint32_t crc_ = 0;
  std::vector<uint8_t> in_;      // the thread's block
  std::vector<uint8_t> next_;    // the block being gathered
  std::vector<uint8_t> out_;    // the thread's
  size_t outUsed_ = 0;
  std::vector<uint8_t> given_;  // the caller's, the deflate of the block before
  size_t givenUsed_ = 0;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace fv
