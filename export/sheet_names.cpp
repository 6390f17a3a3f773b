/*
 * Makes sheet names that stay unique when letter case is ignored. take() decodes the wanted name
 * to code points, so that lengths and cuts count characters and not bytes, cleans it, tries
 * numbered variants until isTaken() finds no match, and encodes the result back to UTF-8. The list
 * of folded names lives as long as the object, so one object has to serve a whole workbook.
 */
#include "export/sheet_names.h"

#include <algorithm>

namespace fv {
namespace {

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
    // 0xC3 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += c;
    i += length;
  }
  return out;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The letters of the code pages' characters in lower case: Latin, the
// Latin-1 accented ones and Greek, as a spreadsheet compares names.
char32_t folded(char32_t c) {
  // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so neither has a lower case 0x20
  // further on.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x391 && c <= 0x3A9 && c != 0x3A2))
    return c + 0x20;
  return c;
}

std::u32string foldedName(std::u32string_view name) {
  std::u32string out(name);
  std::transform(out.begin(), out.end(), out.begin(), folded);
  return out;
}

std::u32string cleaned(std::string_view wanted) {
  std::u32string name;
  for (char32_t c : decodeUtf8(wanted)) {
    if (std::u32string_view(U"[]:*?/\\").find(c) != std::u32string_view::npos) c = U'_';
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = U' ';
    // Comes after control characters have become spaces, so a tab next to a space also collapses
    // into one.
    if (c == U' ' && (name.empty() || name.back() == U' ')) continue;
    name += c;
  }
  size_t first = name.find_first_not_of(U" '");
  if (first == std::u32string::npos) return U"Sheet";
  name = name.substr(first, name.find_last_not_of(U" '") - first + 1);
  name.resize(std::min(name.size(), SHEET_NAME_MAX));
  // Cutting may leave a space or an apostrophe at the end.
  name.resize(name.find_last_not_of(U" '") + 1);
  return name;
}

}  // namespace

bool SheetNames::isTaken(const std::u32string& name) const {
  std::u32string key = foldedName(name);
  return key == U"history" || std::find(taken_.begin(), taken_.end(), key) != taken_.end();
}

std::string SheetNames::take(std::string_view wanted) {
  std::u32string base = cleaned(wanted);
  std::u32string name = base;
  for (unsigned number = 2; isTaken(name); ++number) {
    std::u32string suffix;
    for (char c : " " + std::to_string(number)) suffix += static_cast<char32_t>(c);
    // Cuts the base to make room: of 31 characters, " 2" leaves 29 and " 10" leaves 28. The trim
    // then stops a space at the cut from doubling the suffix's own.
    std::u32string stem = base.substr(0, SHEET_NAME_MAX - suffix.size());
    stem.resize(stem.find_last_not_of(U" '") + 1);
    name = stem + suffix;
  }
  taken_.push_back(foldedName(name));
  return encodeUtf8(name);
}

}  // namespace fv
