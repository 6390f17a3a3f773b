// The code pages the exporter reads the files' text with.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/code_page.h"

namespace fv {
namespace {

std::string decoded(CodePage page, std::vector<uint8_t> bytes) {
  std::string out;
  appendUtf8(page, bytes, out);
  return out;
}

TEST(CodePage, BytesBecomeTheCharactersOfTheirPage) {
  // utf8 is a std::string and not a char pointer, since the NUL row needs a length of one. Cp850
  // turns both 0x14 and 0xF4 into ¶, so the decoded text does not always tell which byte it came
  // from.
  struct {
    CodePage page;
    uint8_t byte;
    std::string utf8;
  } cases[] = {
      // The old screen's glyphs for the control bytes.
      {CodePage::Cp437, 0x01, "☺"},
      {CodePage::Cp437, 0x07, "•"},
      {CodePage::Cp437, 0x08, "◘"},
      {CodePage::Cp437, 0x0B, "♂"},
      {CodePage::Cp437, 0x0E, "♫"},
      {CodePage::Cp437, 0x14, "¶"},
      {CodePage::Cp437, 0x15, "§"},
      {CodePage::Cp437, 0x1B, "←"},
      {CodePage::Cp437, 0x1F, "▼"},
      {CodePage::Cp437, 0x7F, "⌂"},
      // TAB, LF and CR keep their meaning; NUL stays NUL.
      {CodePage::Cp437, 0x09, "\t"},
      {CodePage::Cp437, 0x0A, "\n"},
      {CodePage::Cp437, 0x0D, "\r"},
      {CodePage::Cp437, 0x00, std::string(1, '\0')},
      {CodePage::Cp437, 0x41, "A"},
      {CodePage::Cp437, 0x80, "Ç"},
      {CodePage::Cp437, 0x9E, "₧"},
      {CodePage::Cp437, 0xB0, "░"},
      {CodePage::Cp437, 0xE1, "ß"},
      {CodePage::Cp437, 0xFE, "■"},
      {CodePage::Cp437, 0xFF, "\u00A0"},
      {CodePage::Cp850, 0x14, "¶"},
      {CodePage::Cp850, 0x7F, "⌂"},
      {CodePage::Cp850, 0x9B, "ø"},
      {CodePage::Cp850, 0xD5, "ı"},
      {CodePage::Cp850, 0xF4, "¶"},
      {CodePage::Cp850, 0xFF, "\u00A0"},
      // Latin-1 has no glyphs for the controls.
      {CodePage::Latin1, 0x14, "\x14"},
      {CodePage::Latin1, 0x7F, "\x7F"},
      {CodePage::Latin1, 0x80, "\u0080"},
      {CodePage::Latin1, 0xE9, "é"},
      {CodePage::Latin1, 0xFF, "ÿ"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decoded(c.page, {c.byte}), c.utf8)
        << "page " << static_cast<int>(c.page) << " byte " << static_cast<int>(c.byte);
}

// U+00bb in UTF-8, written out by its bits.
std::string codePointOf(unsigned b) {
  // For 0xE9 the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. Two are enough for any byte
  // value, as they reach up to U+07FF.
  if (b < 0x80) return std::string(1, static_cast<char>(b));
  return {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
}

TEST(CodePage, BytesGivesEveryByteItsOwnCodePoint) {
  // The counter is wider than a byte, because a uint8_t would wrap from 255 to 0 and the loop
  // would never end.
  for (unsigned b = 0; b < 0x100; ++b) {
    std::vector<uint8_t> one{static_cast<uint8_t>(b)};
    EXPECT_EQ(decoded(CodePage::Bytes, one), codePointOf(b)) << b;
    EXPECT_EQ(decoded(CodePage::Latin1, one), codePointOf(b)) << b;
  }
}

TEST(CodePage, TextIsAppendedWhole) {
  std::string out = "name=";
  // In Cp437 0x82 is é and 0x9C is £. What out already holds must stay in front, and the 0x00 must
  // not end the text.
  std::vector<uint8_t> text{'C', 'a', 'f', 0x82, ' ', 0x14, ' ', 0x9C, '5', 0x00, 'x'};
  appendUtf8(CodePage::Cp437, text, out);
  // The NUL is added as a char, since a literal with one inside would be cut off there when made
  // into a string.
  EXPECT_EQ(out, std::string("name=Café ¶ £5") + '\0' + "x");
}

TEST(CodePage, NamesAreThoseOfTheCommandLine) {
  // Names match only as a whole; anything else gives nullopt and not a default page.
  EXPECT_EQ(codePageNamed("cp437"), CodePage::Cp437);
  EXPECT_EQ(codePageNamed("cp850"), CodePage::Cp850);
  EXPECT_EQ(codePageNamed("latin1"), CodePage::Latin1);
  EXPECT_EQ(codePageNamed("bytes"), CodePage::Bytes);
  for (const char* unknown : {"", "utf8", "cp437x", "437"})
    EXPECT_EQ(codePageNamed(unknown), std::nullopt) << unknown;
}

TEST(CodePage, FileNamesThatAreNoUtf8AreDecodedThroughThePage) {
  // Valid UTF-8 is kept whatever the page, like the C3 B6 in the second row. A lone 0x82 is not
  // valid, so the page decides: é under Cp437, U+0082 under Latin1. C0 AF would be a slash in two
  // bytes, and ED A0 80 the surrogate U+D800.
  struct {
    std::string name;
    CodePage page;
    std::string shown;
  } cases[] = {
      {"NOTES.FVD", CodePage::Cp437, "NOTES.FVD"},
      {"K\xC3\xB6ln.FVD", CodePage::Cp437, "K\xC3\xB6ln.FVD"},
      {"CAF\x82.FVD", CodePage::Cp437, "CAF\xC3\xA9.FVD"},
      {"CAF\x82.FVD", CodePage::Latin1, "CAF\xC2\x82.FVD"},
      // An overlong form, a surrogate and a cut sequence are no UTF-8.
      {"\xC0\xAF", CodePage::Latin1, "\xC3\x80\xC2\xAF"},
      {"\xED\xA0\x80", CodePage::Latin1, "\xC3\xAD\xC2\xA0\xC2\x80"},
      {"A\xE2\x82", CodePage::Latin1, "A\xC3\xA2\xC2\x82"},
      {"\xF0\x9F\x98\x80", CodePage::Cp437, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8FileName(c.page, c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace fv
