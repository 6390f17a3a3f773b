// The benchmark's reference for what a user would do without an in-place
// compaction that survives a crash: copy the records that stay into a new
// file beside the database, make it durable, rename it over the database
// and make the rename durable. Crash-safe at every instant, at the price
// of room for a second copy.
//
// It keeps the records fvsweep keeps (not Free, kind 7 at most) and drops
// a last record cut short by the end of the file; it does no checks beyond
// that: its file is the benchmark's own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/format/bytes.h"

namespace {

constexpr size_t BUFFER_SIZE = 1 << 20;
constexpr size_t FILE_HEADER_RECORD_SIZE = 48;
constexpr size_t RECORD_HEADER_SIZE = 12;

bool kept(int16_t kind) { return kind != 3 && kind < 8; }

bool writeWhole(int fd, const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, data, n);
    if (done <= 0) return false;
    data += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

// Copies the header record and every kept record from `in` to `out`
// through one buffer; a record that does not end inside the buffer waits
// at its front for the next read.
bool copyKept(int in, int out) {
  std::vector<uint8_t> buffer(BUFFER_SIZE);
  std::vector<uint8_t> keptBytes;
  size_t filled = 0;
  bool first = true;
  for (;;) {
    ssize_t n = read(in, &buffer[filled], BUFFER_SIZE - filled);
    if (n < 0) return false;
    filled += static_cast<size_t>(n);
    size_t used = 0;
    if (first && filled >= FILE_HEADER_RECORD_SIZE) {
      keptBytes.assign(buffer.begin(), buffer.begin() + FILE_HEADER_RECORD_SIZE);
      used = FILE_HEADER_RECORD_SIZE;
      first = false;
    }
    while (filled - used >= RECORD_HEADER_SIZE) {
      std::span<const uint8_t> header(&buffer[used], RECORD_HEADER_SIZE);
      size_t size = RECORD_HEADER_SIZE + fv::getU16(header, 6);
      if (filled - used < size) break;
      if (kept(fv::getI16(header, 4)))
        keptBytes.insert(keptBytes.end(), buffer.begin() + static_cast<long>(used),
                        buffer.begin() + static_cast<long>(used + size));
      used += size;
    }
    if (!writeWhole(out, keptBytes.data(), keptBytes.size())) return false;
    keptBytes.clear();
    std::copy(buffer.begin() + static_cast<long>(used), buffer.begin() + static_cast<long>(filled),
              buffer.begin());
    filled -= used;
    if (n == 0) return true;
  }
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fvcopyref FILE\n");
    return 2;
  }
  std::string path = argv[1];
  std::string copy = path + ".copy";
  int in = open(path.c_str(), O_RDONLY);
  int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (in < 0 || out < 0) return 1;
  bool copied = copyKept(in, out) && fdatasync(out) == 0;
  close(in);
  if (close(out) != 0 || !copied || rename(copy.c_str(), path.c_str()) != 0) return 1;
  int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  bool synced = folder >= 0 && fsync(folder) == 0;
  if (folder >= 0) close(folder);
  return synced ? 0 : 1;
}
