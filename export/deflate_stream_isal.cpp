/*
 * Puts the raw deflate stream and the ZIP checksum on ISA-L: one state, begun by reset, is carried
 * from step to step until the stream ends.
 */
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <vector>

#include "export/deflate_stream.h"

namespace fv {

struct DeflateStream::State {
  isal_zstream stream{};
  // Level 1 needs memory from the caller; kept beside the stream, it lives as long.
  std::vector<uint8_t> levelBuffer = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
};

DeflateStream::DeflateStream() : state_(std::make_unique<State>()) { reset(); }

DeflateStream::~DeflateStream() = default;

void DeflateStream::reset() {
  isal_zstream& s = state_->stream;
  isal_deflate_init(&s);
  // Set after the init, which puts its own defaults in these fields.
  s.level = 1;
  s.level_buf = state_->levelBuffer.data();
  s.level_buf_size = static_cast<uint32_t>(state_->levelBuffer.size());
  s.gzip_flag = IGZIP_DEFLATE;
  s.flush = NO_FLUSH;
}

// The pieces are at most the output buffer's block, far below 4 GiB.
DeflateStream::Step DeflateStream::step(std::span<const uint8_t> in, std::span<uint8_t> out,
                                        bool last) {
  isal_zstream& s = state_->stream;
  s.next_in = const_cast<uint8_t*>(in.data());
  s.avail_in = static_cast<uint32_t>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uint32_t>(out.size());
  s.end_of_stream = last ? 1 : 0;
  isal_deflate(&s);
  // The counters hold what is left: of 100 bytes with 30 left, 70 were taken.
  return {in.size() - s.avail_in, out.size() - s.avail_out,
          s.internal_state.state == ZSTATE_END};
}

uint32_t zipCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return crc32_gzip_refl(crc, bytes.data(), bytes.size());
}

}  // namespace fv
