#include "export/text_lines.h"

#include <array>

namespace fv {
namespace {

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many bytes of text go on a line of room octets: all of it when it
// fits, else as many as fit without cutting a character in two.
size_t piece(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  size_t cut = room;
  while (cut > 0 && isUtf8Continuation(text[cut])) --cut;
  // A run of continuation bytes longer than a line is no UTF-8; cut it anywhere.
  return cut == 0 ? room : cut;
}

constexpr bool isReserved(char c) { return c == '\\' || c == ',' || c == ';' || c == '\r' || c == '\n'; }

// The bytes every code page leaves as they are and no escape touches:
// printable ASCII but the reserved characters.
constexpr std::array<bool, 256> PLAIN = [] {
  std::array<bool, 256> plain{};
  for (unsigned b = 0x20; b < 0x7F; ++b) plain[b] = !isReserved(static_cast<char>(b));
  return plain;
}();

}  // namespace

// Runs of characters that need nothing go out whole: most of a value.
void appendEscaped(std::string_view text, std::string& out) {
  while (!text.empty()) {
    size_t run = 0;
    while (run < text.size() && !isReserved(text[run])) ++run;
    out.append(text.substr(0, run));
    if (run == text.size()) return;
    char c = text[run];
    text.remove_prefix(run + 1);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && text.starts_with('\n')) text.remove_prefix(1);
      out += "\\n";
    } else {
      out += '\\';
      out += c;
    }
  }
}

// The characters to escape are ASCII, which every code page leaves as it
// is, so they are found among the bytes before decoding; runs of printable
// ASCII, most of any text, go in whole.
void ContentLines::text(CodePage page, std::span<const uint8_t> bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t run = i;
    while (run < bytes.size() && PLAIN[bytes[run]]) ++run;
    line_.append(reinterpret_cast<const char*>(bytes.data() + i), run - i);
    if (run == bytes.size()) return;
    char c = static_cast<char>(bytes[run]);
    i = run + 1;
    if (!isReserved(c)) {
      line_.append(utf8Of(page, bytes[run]));
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
      line_ += "\\n";
    } else {
      line_ += '\\';
      line_ += c;
    }
  }
}

void ContentLines::putFolded(std::string_view line) {
  size_t first = piece(line, CONTENT_LINE_OCTETS);
  sink_.write(line.substr(0, first));
  sink_.write("\r\n");
  line.remove_prefix(first);
  while (!line.empty()) {
    size_t next = piece(line, CONTENT_LINE_OCTETS - 1);
    sink_.write(' ');
    sink_.write(line.substr(0, next));
    sink_.write("\r\n");
    line.remove_prefix(next);
  }
}

}  // namespace fv
