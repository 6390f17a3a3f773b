// A ZIP archive written front to back, never going back in what it wrote,
// so that it can go to a pipe as well as to a file: each entry's local
// header leaves its CRC and sizes to a data descriptor behind its data
// (general-purpose bit 3), and the central directory at the end gives
// them all. Entries are deflated, on a thread of their own. An entry's sizes must fit 32 bits (its
// writer keeps it below 4 GiB); offsets and counts past 32 bits, or 16
// for the count, go in Zip64 extra fields and the Zip64 end records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/deflate_worker.h"
#include "export/output_sink.h"

namespace fv {

// The first value that a 32-bit field of the archive cannot hold.
constexpr uint64_t ZIP32_END = 0xFFFFFFFF;

class ZipWriter {
 public:
  // zip64From: offsets from this on go in Zip64 fields; only tests make
  // it smaller.
  explicit ZipWriter(OutputSink& out, uint64_t zip64From = ZIP32_END)
      : out_(out), zip64From_(zip64From) {}

  void beginEntry(std::string_view name);
  // The entry's bytes, as many pieces as it takes.
  void write(std::span<const uint8_t> bytes);
  void endEntry();
  // The bytes of the entry being written, as they are before deflate.
  uint64_t entrySize() const { return entry_.size; }
  // The central directory and the end records.
  void finish();

 private:
  struct Entry {
    std::string name;
    uint64_t offset = 0;  // of its local header
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t compressed = 0;
  };

  void put(std::span<const uint8_t> bytes);
  void putDeflated(std::span<const uint8_t> bytes);
  void putCentralHeader(const Entry& entry);
  void putEnd(uint64_t directoryOffset, uint64_t directorySize);

  OutputSink& out_;
  uint64_t zip64From_;
  DeflateWorker deflate_;
  std::vector<Entry> entries_;
  Entry entry_;           // the one being written
  uint64_t written_ = 0;  // bytes of the archive so far
};

// The bytes of the entry being written, gathered and handed to the
// archive's deflate in blocks; the writer of an entry's text writes to it
// as to any output. Its writes fail once the archive's do.
class ZipEntrySink final : public OutputSink {
 public:
  ZipEntrySink(ZipWriter& zip, OutputSink& archive) : zip_(zip), archive_(archive) {}
  // The bytes written to the entry so far.
  uint64_t size() const { return zip_.entrySize() + pending(); }

 private:
  bool emit(std::string_view bytes) override;

  ZipWriter& zip_;
  OutputSink& archive_;
};

}  // namespace fv
