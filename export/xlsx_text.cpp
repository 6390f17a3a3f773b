#include "export/xlsx_text.h"

namespace fv {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Written as an escape: every control character but TAB and LF.
bool isEscaped(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte != 0 && byte < 0x20 && c != '\t' && c != '\n';
}

// Whether the underscore at i would begin an escape once written: "x",
// four hex digits, then an underscore or a character whose escape begins
// with one.
bool beginsEscape(std::string_view text, size_t i) {
  if (i + 6 >= text.size() || text[i + 1] != 'x') return false;
  for (size_t k = i + 2; k < i + 6; ++k)
    if (!isHexDigit(text[k])) return false;
  return text[i + 6] == '_' || isEscaped(text[i + 6]);
}

void appendEscape(unsigned char byte, std::string& out) {
  constexpr char HEX[] = "0123456789ABCDEF";
  out += "_x00";
  out += HEX[byte >> 4];
  out += HEX[byte & 0xF];
  out += '_';
}

}  // namespace

void appendXlsxText(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (isEscaped(c) || (c == '_' && beginsEscape(text, i)))
      appendEscape(static_cast<unsigned char>(c), out);
    else
      out += c;
  }
}

}  // namespace fv
