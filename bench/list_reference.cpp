// The benchmark's reference for listing: the same bytes as
// `fvsweep NAME -s -a -t -c`, made the quickest plain way. The file comes in
// by read(2) through a 1 MiB buffer and its records are walked there; each
// line is put together from digit tables straight into a 1 MiB output
// buffer, which goes out by write(2) whenever it is nearly full.
//
// It knows only what the benchmark's databases hold: key records print as
// text (no calendar keys), and a body cut short or stray bytes at the end
// get fvsweep's messages. A read error is taken for the end of the file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/reference_io.h"
#include "common/format/bytes.h"

namespace {

using ref::Input;
using ref::Output;
using ref::text;

constexpr size_t FILE_HEADER_RECORD_SIZE = 48;
constexpr size_t RECORD_HEADER_SIZE = 12;
constexpr size_t KEY_TEXT_MAX = 200;
constexpr size_t LINE_MAX = 512;  // more than the longest line

// "00" to "FF", and "00" to "99".
constexpr auto HEX_PAIRS = [] {
  const char* digits = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  for (int i = 0; i < 256; ++i) pairs[i] = {digits[i >> 4], digits[i & 15]};
  return pairs;
}();

constexpr auto DECIMAL_PAIRS = [] {
  std::array<std::array<char, 2>, 100> pairs{};
  for (int i = 0; i < 100; ++i) pairs[i] = {char('0' + i / 10), char('0' + i % 10)};
  return pairs;
}();

const char* typeText(uint16_t dbType) {
  switch (dbType) {
    case 100: return "FREE FORM FOLVEX";
    case 101: return "PHONE MESSAGE TEMPLATE (obselete)";
    case 102: return "NAME & ADDRESS TEMPLATE (obselete)";
    case 103: return "AUTODIALER TEMPLATE";
    case 104: return "USER DEFINED TEMPLATE";
    case 120: return "CALENDAR NAMES (obselete)";
    case 121:
    case 122: return "CALENDAR DATA (obselete)";
    case 123: return "CALENDAR";
    default: return "OTHER";
  }
}

// The low `digits` hexadecimal digits of v, written two at a time from the right.
char* hexDigits(char* p, uint32_t v, int digits) {
  char* q = p + digits;
  for (; q - p >= 2; v >>= 8) std::memcpy(q -= 2, HEX_PAIRS[v & 255].data(), 2);
  if (q != p) *p = HEX_PAIRS[v & 15][1];
  return p + digits;
}

// v in hexadecimal with at least `width` digits, as "%0*lX" prints it.
char* hexAtLeast(char* p, uint32_t v, int width) {
  return hexDigits(p, v, std::max(width, (static_cast<int>(std::bit_width(v)) + 3) / 4));
}

char* twoDigits(char* p, unsigned v) { return text(p, DECIMAL_PAIRS[v].data(), 2); }

// " DATE:mm/dd/yy  hh:mm:ss", the year counted from 1900, so 2005 is 105.
char* stamp(char* p, uint16_t date, uint16_t time) {
  unsigned year = (date >> 9) + 80;
  p = twoDigits(text(p, " DATE:"), date >> 5 & 15);
  p = twoDigits(text(p, "/"), date & 31);
  *p++ = '/';
  if (year >= 100) *p++ = static_cast<char>('0' + year / 100);
  p = twoDigits(p, year % 100);
  p = twoDigits(text(p, "  "), time >> 11);
  p = twoDigits(text(p, ":"), time >> 5 & 63);
  return twoDigits(text(p, ":"), (time & 31) * 2);
}

struct Totals {
  uint32_t total = 0, base = 0, key = 0, free = 0, other = 0, freeSpace = 0;
};

// The line of one record whose header is at `record`; `whole` says whether
// its body is all there.
char* recordLine(char* p, const uint8_t* record, bool whole, Totals& totals) {
  std::span<const uint8_t> header(record, RECORD_HEADER_SIZE);
  int16_t kind = fv::getI16(header, 4);
  uint16_t length = fv::getU16(header, 6);
  uint32_t id = fv::getU32(header, 0);
  ++totals.total;
  const char* tag = kind == 1 ? "BASE:" : kind == 2 ? "KEY: " : kind == 3 ? "FREE:" : kind == 5 ? "TEMP:" : nullptr;
  kind == 1 ? ++totals.base : kind == 2 ? ++totals.key : kind == 3 ? ++totals.free : ++totals.other;
  if (tag == nullptr) {
    p = hexDigits(text(p, "OTHR:"), static_cast<uint16_t>(kind), 4);
    p = hexAtLeast(text(p, " id:"), id, 4);
    return text(hexDigits(text(p, " len:"), length, 4), "\n");
  }
  // A Free record's kind prints in decimal, which for 3 is the same "0003".
  p = hexDigits(text(p, tag), static_cast<uint16_t>(kind), 4);
  p = hexAtLeast(text(p, "  id:"), id, 4);
  p = stamp(hexDigits(text(p, " len:"), length, 4), fv::getU16(header, 8), fv::getU16(header, 10));
  if (kind == 3) totals.freeSpace += length;
  if (kind != 2) return text(p, "\n");
  if (!whole) return text(hexAtLeast(text(p, " ** couldn't read key value for id"), id, 4), " **\n");
  const uint8_t* key = record + RECORD_HEADER_SIZE;
  const void* nul = std::memchr(key, 0, std::min<size_t>(length, KEY_TEXT_MAX));
  size_t n = nul != nullptr ? static_cast<const uint8_t*>(nul) - key : std::min<size_t>(length, KEY_TEXT_MAX);
  return text(text(text(p, " \""), key, n), "\"\n");
}

// A line from a printf format, in room for one line.
void print(Output& out, const char* format, auto... values) {
  char* p = out.room(LINE_MAX);
  out.done(p + std::snprintf(p, LINE_MAX, format, values...));
}

bool isDatabase(const Input& in) {
  if (in.left() < FILE_HEADER_RECORD_SIZE) return false;
  std::span<const uint8_t> header(in.next(), FILE_HEADER_RECORD_SIZE);
  return fv::getI16(header, 4) == 0 && fv::getU16(header, 6) == 36 && fv::getU16(header, 12) == 5;
}

void list(Input& in, Output& out, uint32_t position) {
  Totals totals;
  for (;;) {
    size_t left = in.left();
    size_t size = left < RECORD_HEADER_SIZE ? 0 : RECORD_HEADER_SIZE + fv::getU16({in.next(), left}, 6);
    if (!in.atEnd() && (size == 0 || left < size)) {
      in.refill();
      continue;
    }
    char* p = text(hexAtLeast(text(out.room(LINE_MAX), "@"), position, 6), " ");
    if (size == 0) {
      out.done(p);
      if (left != 0) print(out, "** WARNING: %d bytes not read **\n", static_cast<int>(left));
      break;
    }
    out.done(recordLine(p, in.next(), left >= size, totals));
    in.advance(std::min(left, size));
    position += static_cast<uint32_t>(size);
  }
  print(out, "EOF\nTotal Records: %u  Base: %u  Key: %u  Free: %u  Other: %u  Free Space: %u\n",
            totals.total, totals.base, totals.key, totals.free, totals.other, totals.freeSpace);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const char* name = std::strrchr(argv[1], '/') ? std::strrchr(argv[1], '/') + 1 : argv[1];
  Output out;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    print(out, "Couldn't open %s\n", name);
  } else {
    Input in(fd);
    in.refill();
    if (!isDatabase(in)) {
      print(out, "%s is not a Folvex file\n", name);
    } else {
      std::span<const uint8_t> header(in.next(), FILE_HEADER_RECORD_SIZE);
      print(out, "Reading....\n \nProcessing Folvex file:%s  Name:%.22s\nType:%s\n", name,
                reinterpret_cast<const char*>(in.next() + 26), typeText(fv::getU16(header, 14)));
      in.advance(FILE_HEADER_RECORD_SIZE);
      list(in, out, FILE_HEADER_RECORD_SIZE);
    }
    close(fd);
  }
  out.flush();
  return 0;
}
