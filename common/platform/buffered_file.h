// A File over another File that reads ahead and writes behind in large
// blocks, so that a walk over many small records costs a few system calls
// per block instead of several per record. It keeps every promise of File:
// the same positions and counts, 0 bytes past the end, a file that only the
// cut makes shorter, and the error code of the last operation.
//
// Reads come from one block read ahead around the position asked for; a
// read that the block does not hold whole and that begins in front of its
// end, or a long one, goes to the file beneath and leaves the block as it
// is. The block is read until it is full or the file ends: over a file beneath
// that hands its bytes over in pieces, a read is still short only at the
// end of the file. Small writes that continue the previous write are
// gathered into one pending run and go out as one write when the run is
// full, before the cut, before the file is closed, and before any write
// elsewhere or a read ahead that would meet the run. Any other write, and
// any write of a quarter of a block or more, goes straight to the file:
// gathering it would only copy it. Reads always see the pending bytes.
//
// A pending run that fails to go out stays pending and is tried again by
// the next operation that needs it out; the failure is the failure of the
// operation that made the attempt, with its error code. From the first
// failure of the file underneath on, every write goes straight through:
// the caller is then recovering, and the results of its recovery writes
// must be those of the file itself.
#pragma once

#include <cstdint>
#include <memory>

#include "common/platform/platform.h"

namespace fv {

class BufferedFile final : public File {
 public:
  static constexpr uint32_t BLOCK_SIZE = 512 * 1024;
  // A block read ahead begins this share of its size in front of the
  // position asked for.
  static constexpr uint32_t KEEP_BEHIND_SHARE = 16;
  // A write of this share of a block or more is not gathered.
  static constexpr uint32_t STRAIGHT_WRITE_SHARE = 4;
  // A read of this share of a block or more that begins outside the block
  // does not read it ahead; a record's body is always less.
  static constexpr uint32_t STRAIGHT_READ_SHARE = 8;

  // Writes to a file opened for reading only go straight to it, so that
  // they fail as they would without the buffers. Both buffers hold
  // blockSize bytes; tests take small ones to reach the edges of the blocks
  // with small files.
  BufferedFile(std::unique_ptr<File> inner, OpenMode mode, uint32_t blockSize = BLOCK_SIZE);
  // Puts out what is still pending when close() was not called; nobody is
  // left to hear of a failure then.
  ~BufferedFile() override;

  int32_t read(uint8_t* buffer, uint32_t n) override;
  int32_t write(const uint8_t* data, uint32_t n) override;
  int64_t seek(int64_t offset, SeekOrigin origin) override;
  bool cut(uint32_t length) override;
  // The pending run goes out first.
  bool sync() override;
  void startWriteBack(int64_t offset, uint32_t n) override;
  // False when the pending run could not be put out or the file underneath
  // failed to close.
  bool close() override;
  int lastError() const override { return error_; }
  // What the block read ahead holds from the position on.
  std::span<const uint8_t> bytesHeld() override;

 private:
  [[gnu::noinline]] int32_t readAcross(uint8_t* buffer, uint32_t n);
  [[gnu::noinline]] int64_t endPosition();
  int64_t refuseSeek(int64_t target);
  int32_t fillFrom(int64_t position);
  bool passesTheBlockBy(uint32_t n) const;
  int32_t readStraight(int64_t position, uint8_t* buffer, uint32_t n);
  int32_t writeThrough(const uint8_t* data, uint32_t n);
  bool flush();
  bool pendingMeets(int64_t from, int64_t to) const;
  void copyIntoReadBlock(int64_t position, const uint8_t* data, uint32_t n);
  int32_t innerFailed();

  std::unique_ptr<File> inner_;
  uint32_t blockSize_;
  uint32_t keepBehind_;
  bool writeBehind_;
  bool closed_ = false;
  int error_ = 0;
  int64_t position_ = 0;
  // Where the last read that went to the file beneath ended.
  int64_t straightEnd_ = -1;

  // The block read ahead holds [readStart_, readEnd_) as the file is now,
  // pending bytes included.
  std::unique_ptr<uint8_t[]> readBlock_;
  int64_t readStart_ = 0;
  int64_t readEnd_ = 0;

  // The pending run, [pendingStart_, pendingEnd_); empty when they are equal.
  std::unique_ptr<uint8_t[]> pendingBlock_;
  int64_t pendingStart_ = 0;
  int64_t pendingEnd_ = 0;
  // Where the previous write ended: a write there continues it.
  int64_t lastWriteEnd_ = -1;
};

}  // namespace fv
