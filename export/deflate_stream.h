// Raw deflate (no zlib or gzip wrapper), as a ZIP entry holds it, made a
// piece at a time at the fastest level, and the CRC-32 that the entry's
// header gives its stored bytes. The build picks the library behind it:
// ISA-L's igzip where it is found, zlib otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace fv {

class DeflateStream {
 public:
  DeflateStream();
  ~DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  struct Step {
    size_t taken = 0;   // bytes of the input consumed
    size_t made = 0;    // bytes of deflate put in the output
    bool ended = false; // the stream's last byte is out
  };
  // Deflates what it can of in into out. With last, in is the end of the
  // stream: the caller goes on, with room each time, until ended.
  Step step(std::span<const uint8_t> in, std::span<uint8_t> out, bool last);
  // Begins a new stream, for the next entry.
  void reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 of ZIP and gzip, carried on from crc over bytes (0 to begin).
uint32_t zipCrc32(uint32_t crc, std::span<const uint8_t> bytes);

}  // namespace fv
