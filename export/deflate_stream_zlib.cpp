#include <zlib.h>

#include <new>

#include "export/deflate_stream.h"

namespace fv {

struct DeflateStream::State {
  z_stream stream{};
};

// A negative window size asks for raw deflate, without zlib's wrapper.
// zlib fails to begin only for want of memory.
DeflateStream::DeflateStream() : state_(std::make_unique<State>()) {
  if (deflateInit2(&state_->stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
}

DeflateStream::~DeflateStream() { deflateEnd(&state_->stream); }

void DeflateStream::reset() { deflateReset(&state_->stream); }

// The pieces are at most the output buffer's block, far below 4 GiB.
DeflateStream::Step DeflateStream::step(std::span<const uint8_t> in, std::span<uint8_t> out,
                                        bool last) {
  z_stream& s = state_->stream;
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
  return {in.size() - s.avail_in, out.size() - s.avail_out, result == Z_STREAM_END};
}

uint32_t zipCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(
      crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace fv
