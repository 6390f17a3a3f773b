// The benchmark's reference for durable compaction: the least an in-place
// compaction of the benchmark's database can do and still have its result
// on the disk when it ends. The file is read through one buffer; the whole
// records that stay are packed together inside the buffer and written at the
// write position, which never passes the part of the file already read. A
// record that does not end inside the buffer waits at its front for the next
// read. The file is cut behind the last record kept and synced once.
//
// It keeps the 48-byte header record at the front, drops Free records
// (kind 3) and kinds 8 to 32767, a last record cut short by the end of the
// file and stray bytes of a partial header there, and keeps every other
// record. It does no checks beyond that: its file is the benchmark's own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/format/bytes.h"

namespace {

constexpr size_t BUFFER_SIZE = 1 << 20;
constexpr size_t FILE_HEADER_RECORD_SIZE = 48;
constexpr size_t RECORD_HEADER_SIZE = 12;

bool kept(int16_t kind) { return kind != 3 && kind < 8; }

// Packs the whole records among the first `filled` bytes of the buffer to
// its front; gives how many of them stay, and in `used` how many were
// whole records.
size_t packWholeRecords(std::vector<uint8_t>& buffer, size_t filled, size_t& used) {
  size_t out = 0;
  used = 0;
  while (filled - used >= RECORD_HEADER_SIZE) {
    std::span<const uint8_t> header(&buffer[used], RECORD_HEADER_SIZE);
    size_t size = RECORD_HEADER_SIZE + fv::getU16(header, 6);
    if (filled - used < size) break;
    if (kept(fv::getI16(header, 4))) {
      std::memmove(&buffer[out], &buffer[used], size);
      out += size;
    }
    used += size;
  }
  return out;
}

bool compact(int fd) {
  std::vector<uint8_t> buffer(BUFFER_SIZE);
  off_t readPosition = FILE_HEADER_RECORD_SIZE;
  off_t writePosition = FILE_HEADER_RECORD_SIZE;
  size_t filled = 0;
  for (;;) {
    ssize_t n = pread(fd, &buffer[filled], BUFFER_SIZE - filled, readPosition);
    if (n < 0) return false;
    if (n == 0) break;
    readPosition += n;
    filled += static_cast<size_t>(n);
    size_t used = 0;
    size_t out = packWholeRecords(buffer, filled, used);
    if (pwrite(fd, buffer.data(), out, writePosition) != static_cast<ssize_t>(out)) return false;
    writePosition += static_cast<off_t>(out);
    std::memmove(buffer.data(), &buffer[used], filled - used);
    filled -= used;
  }
  return ftruncate(fd, writePosition) == 0 && fdatasync(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  int fd = open(argv[1], O_RDWR);
  if (fd < 0) return 1;
  bool ok = compact(fd);
  return close(fd) == 0 && ok ? 0 : 1;
}
