#include "export/text_lines.h"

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

}  // namespace

void appendEscaped(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

void ContentLines::line(std::string_view name, std::string_view value) {
  scratch_.assign(name);
  scratch_ += ':';
  scratch_ += value;
  putFolded(scratch_);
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
