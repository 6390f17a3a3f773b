// The benchmark's reference for listing: what `fvsweep NAME -s -a -t -c`
// prints for the benchmark's database, done the plain way: the whole file
// read into memory, and each line printed by one printf to stdout, which
// stdio buffers when it is redirected.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// The one database type the benchmark's listing names; every other prints as OTHER.
static const unsigned USER_DEFINED_TEMPLATE = 104;

static unsigned u16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned long u32(const unsigned char* p) { return u16(p) | (unsigned long)u16(p + 2) << 16; }

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  FILE* f = fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::vector<unsigned char> file;
  unsigned char chunk[1 << 16];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) file.insert(file.end(), chunk, chunk + n);
  fclose(f);
  if (file.size() < 48) return 1;
  const char* name = strrchr(argv[1], '/') ? strrchr(argv[1], '/') + 1 : argv[1];
  printf("Reading....\n \nProcessing Folvex file:%s  Name:%.22s\nType:%s\n", name,
         (const char*)&file[26], u16(&file[14]) == USER_DEFINED_TEMPLATE ? "USER DEFINED TEMPLATE" : "OTHER");
  uint16_t total = 0, base = 0, key = 0, freeCount = 0, other = 0, freeSpace = 0;
  size_t at = 48;
  for (; file.size() - at >= 12; ++total) {
    const unsigned char* h = &file[at];
    unsigned kind = u16(h + 4), length = u16(h + 6), date = u16(h + 8), time = u16(h + 10);
    const char* tag = kind == 1 ? "BASE" : kind == 2 ? "KEY:" : kind == 3 ? "FREE" : kind == 5 ? "TEMP" : nullptr;
    if (tag == nullptr)
      printf("@%06lX OTHR:%04X id:%04lX len:%04X\n", (unsigned long)at, kind, u32(h), length);
    else
      printf("@%06lX %s%c%04X  id:%04lX len:%04X DATE:%02u/%02u/%02u  %02u:%02u:%02u%s%.*s%s\n",
             (unsigned long)at, tag, kind == 2 ? ' ' : ':', kind, u32(h), length, (date >> 5) & 15,
             date & 31, (date >> 9) + 80, time >> 11, (time >> 5) & 63, (time & 31) * 2,
             kind == 2 ? " \"" : "", kind == 2 ? (length < 200 ? (int)length : 200) : 0,
             (const char*)h + 12, kind == 2 ? "\"" : "");
    kind == 1 ? ++base : kind == 2 ? ++key : kind == 3 ? (++freeCount, freeSpace += length) : ++other;
    at += 12 + length;
  }
  printf("@%06lX EOF\nTotal Records: %d  Base: %d  Key: %d  Free: %d  Other: %d  Free Space: %d\n",
         (unsigned long)at, (int16_t)total, (int16_t)base, (int16_t)key, (int16_t)freeCount,
         (int16_t)other, (int16_t)freeSpace);
  return 0;
}
