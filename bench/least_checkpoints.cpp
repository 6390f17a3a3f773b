// The least number of checkpoints any in-place compaction of a file needs
// with a journal that saves at most SAVED bytes, from the file's layout
// alone: a figure that does not depend on the machine, for the benchmark to
// print beside the count of a real compaction.
//
// A checkpoint taken at read position R saves the bytes [R, R + SAVED): a
// write that ends there or in front of it may tear whatever it overwrites,
// since those bytes can be put back and every record behind R is still in
// its old place. A record that moves to the write position W must end by
// R + SAVED; the next checkpoint is needed first when it does not, and is
// best taken as late as possible, at the read position of that record.
// Records that need not move (nothing dropped in front of them yet) need
// none.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/format/bytes.h"

namespace {

constexpr size_t BUFFER_SIZE = 1 << 20;
constexpr uint64_t FILE_HEADER_RECORD_SIZE = 48;
constexpr size_t RECORD_HEADER_SIZE = 12;

bool kept(int16_t kind) { return kind != 3 && kind < 8; }

struct Epochs {
  uint64_t saved;
  uint64_t write = FILE_HEADER_RECORD_SIZE;
  uint64_t limit = 0;  // writes may end up to here; 0 before the first checkpoint
  long count = 0;

  void record(uint64_t position, uint64_t size, bool stays) {
    if (!stays) return;
    if (write != position && (limit == 0 || write + size > limit)) {
      limit = position + saved;
      ++count;
    }
    write += size;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fvleastcheckpoints FILE SAVED_BYTES\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  Epochs epochs{std::strtoull(argv[2], nullptr, 10)};
  std::vector<uint8_t> buffer(BUFFER_SIZE);
  size_t filled = 0;
  uint64_t position = FILE_HEADER_RECORD_SIZE;
  bool first = true;
  for (;;) {
    ssize_t n = read(in, &buffer[filled], BUFFER_SIZE - filled);
    if (n < 0) return 1;
    filled += static_cast<size_t>(n);
    size_t used = first ? FILE_HEADER_RECORD_SIZE : 0;
    first = false;
    while (filled - used >= RECORD_HEADER_SIZE) {
      std::span<const uint8_t> header(&buffer[used], RECORD_HEADER_SIZE);
      size_t size = RECORD_HEADER_SIZE + fv::getU16(header, 6);
      if (filled - used < size) break;
      epochs.record(position, size, kept(fv::getI16(header, 4)));
      position += size;
      used += size;
    }
    std::copy(buffer.begin() + static_cast<long>(used), buffer.begin() + static_cast<long>(filled),
              buffer.begin());
    filled -= used;
    if (n == 0) break;
  }
  close(in);
  std::printf("%ld\n", epochs.count);
  return 0;
}
