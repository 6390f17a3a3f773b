/*
 * Turns the 8-bit text of the old platform into UTF-8 by table lookup. Three tables of 256
 * ready-made characters are computed at compile time, so a decode is an index and a copy, and the
 * functions keep no state between calls. pageTable picks the table, and the other decoders go
 * through it. File names are first tested as a whole for well-formed UTF-8 and decoded only when
 * that test fails.
 */
#include "export/code_page.h"

#include <array>

namespace fv {
namespace {

// Every character of these tables lies below U+10000.
constexpr Utf8Char encode(char16_t c) {
  // The bytes start as zeros, and only the first size of them belong to the character. U+00E9
  // takes the middle branch: 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
  Utf8Char out;
  if (c < 0x80) {
    out.bytes[0] = static_cast<char>(c);
    out.size = 1;
  } else if (c < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    out.size = 2;
  } else {
    out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    out.size = 3;
  }
  return out;
}

// What the old screen showed for the bytes 0x00 to 0x1F.
constexpr std::array<char16_t, 32> SCREEN_GLYPHS = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t SCREEN_GLYPH_7F = 0x2302;

// The bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr std::array<char16_t, 128> CP850_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

constexpr bool keepsControl(unsigned byte) {
  return byte == '\t' || byte == '\n' || byte == '\r';
}

constexpr PageTable screenPage(const std::array<char16_t, 128>& high) {
  PageTable table;
  for (unsigned b = 0; b < 0x80; ++b) table[b] = encode(static_cast<char16_t>(b));
  // Overwrites what the loop before wrote for the control bytes, so it has to come second. The
  // glyphs at 9, 10 and 13 are skipped, yet must stay in their table to keep the later ones in
  // place.
  for (unsigned b = 0; b < 0x20; ++b)
    if (!keepsControl(b)) table[b] = encode(SCREEN_GLYPHS[b]);
  table[0x7F] = encode(SCREEN_GLYPH_7F);
  for (unsigned b = 0x80; b < 0x100; ++b) table[b] = encode(high[b - 0x80]);
  return table;
}

// ISO 8859-1 gives byte b the character U+00bb: the promise of `bytes`.
constexpr PageTable identityPage() {
  PageTable table;
  for (unsigned b = 0; b < 0x100; ++b) table[b] = encode(static_cast<char16_t>(b));
  return table;
}

constexpr PageTable CP437_TABLE = screenPage(CP437_HIGH);
constexpr PageTable CP850_TABLE = screenPage(CP850_HIGH);
constexpr PageTable IDENTITY_TABLE = identityPage();

}  // namespace

// The reference is to a compile-time constant and stays valid for the whole run. Latin1 and Bytes
// share one table, since both map byte b to U+00bb.
const PageTable& pageTable(CodePage page) {
  switch (page) {
    case CodePage::Cp437:
      return CP437_TABLE;
    case CodePage::Cp850:
      return CP850_TABLE;
    case CodePage::Latin1:
    case CodePage::Bytes:
      break;
  }
  return IDENTITY_TABLE;
}

std::optional<CodePage> codePageNamed(std::string_view name) {
  if (name == "cp437") return CodePage::Cp437;
  if (name == "cp850") return CodePage::Cp850;
  if (name == "latin1") return CodePage::Latin1;
  if (name == "bytes") return CodePage::Bytes;
  return std::nullopt;
}

std::string_view utf8Of(CodePage page, uint8_t byte) {
  const Utf8Char& c = pageTable(page)[byte];
  return std::string_view(c.bytes, c.size);
}

// Most text is printable ASCII, which every page leaves as it is: such runs
// go out whole.
void appendUtf8(CodePage page, std::span<const uint8_t> text, std::string& out) {
  const PageTable& table = pageTable(page);
  out.reserve(out.size() + text.size());
  size_t i = 0;
  while (i < text.size()) {
    // 0x7F and the control bytes end a run just as the high bytes do, because a screen page may
    // give them glyphs. With "CAF\x82.FVD", CAF goes out whole, 0x82 becomes two octets from the
    // table, and .FVD follows whole.
    size_t run = i;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F) ++run;
    out.append(reinterpret_cast<const char*>(text.data()) + i, run - i);
    // Without this return a text that ends in a run would be read one byte past its end.
    if (run == text.size()) return;
    const Utf8Char& c = table[text[run]];
    out.append(c.bytes, c.size);
    i = run + 1;
  }
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text, 0
// when there is none: no overlong form, no surrogate, nothing past U+10FFFF.
size_t utf8SequenceAt(std::string_view text) {
  // The text must not be empty, since byte 0 is read unchecked. The cast keeps bytes from 0x80 on
  // from turning negative where char is signed.
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upward would pass U+10FFFF, so they get
  // no length, and neither do stray continuation bytes.
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4                                ? 4
                                                                                : 0;
  if (length == 0 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  uint8_t second = byte(1);
  // The lead alone does not settle these four: E0 80..9F and F0 80..8F would be overlong, ED
  // A0..BF a surrogate, and F4 90..BF past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    size_t length = utf8SequenceAt(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::string utf8FileName(CodePage page, std::string_view name) {
  // One malformed sequence sends the whole name through the page, not just the part around it. A
  // plain ASCII name passes the test and is copied, control bytes included, without their screen
  // glyphs.
  if (isUtf8(name)) return std::string(name);
  std::string decoded;
  appendUtf8(page, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()), decoded);
  return decoded;
}

}  // namespace fv
