// The content lines of vCard and iCalendar: escaping, folding at 75
// octets outside UTF-8 characters, and CR LF line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/text_lines.h"
#include "tests/support/export_string_sink.h"

namespace fv::test {
namespace {

std::string escaped(const std::string& text) {
  std::string out;
  appendEscaped(text, out);
  return out;
}

TEST(ContentLineText, EscapesWhatTheFormatsReserve) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain: text", "plain: text"},
      {"Smith, Ann", "Smith\\, Ann"},
      {"a;b", "a\\;b"},
      {"C:\\DB\\", "C:\\\\DB\\\\"},
      {"one\r\ntwo", "one\\ntwo"},
      {"lf\nonly", "lf\\nonly"},
      {"cr\ronly", "cr\\nonly"},
      {"\r\n\r\n", "\\n\\n"},
      {"\n\r", "\\n\\n"},
      {"\\n", "\\\\n"},
      {"Café ☺", "Café ☺"},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.in), c.out) << c.in;
}

std::vector<std::string> physicalLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the text does not end in CR LF";
  return lines;
}

// Unfolds as a reader does: a line begun with a space goes on the one before.
std::string unfolded(const std::vector<std::string>& lines) {
  std::string whole;
  for (const std::string& line : lines) whole += line.starts_with(' ') ? line.substr(1) : "\n" + line;
  return whole.substr(1);
}

// No line longer than 75 octets, none with a line break of its own, and
// none whose first octet continues a character.
void expectFoldedWell(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), CONTENT_LINE_OCTETS) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    size_t first = line.starts_with(' ') ? 1 : 0;
    if (line.size() > first) {
      EXPECT_NE(static_cast<unsigned char>(line[first]) & 0xC0, 0x80) << line;
    }
  }
}

// Every physical line but the last is as full as its next character
// lets it be: a fold comes only where that character would not fit.
void expectFoldedLate(const std::vector<std::string>& lines) {
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_GE(lines[i + 1].size(), 2u) << "an empty continuation line";
    auto lead = static_cast<unsigned char>(lines[i + 1][1]);
    size_t next = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    EXPECT_GT(lines[i].size() + next, CONTENT_LINE_OCTETS) << lines[i];
  }
}

std::string folded(const std::string& name, const std::string& value) {
  return written([&](OutputSink& sink) { ContentLines(sink).line(name, value); });
}

TEST(ContentLineFolding, FoldsAtSeventyFiveOctetsOutsideCharacters) {
  struct {
    std::string value;
    size_t lineCount;  // 0: not counted
  } cases[] = {
      {"", 1},
      {std::string(70, 'x'), 1},                   // "NOTE:" and 70: exactly 75
      {std::string(71, 'x'), 2},                   // one octet over
      {std::string(68, 'x') + "é", 1},            // the two octets end at 75
      {std::string(69, 'x') + "é", 2},            // é would straddle the fold
      {std::string(69, 'x') + "☺☺", 2},           // three octets each
      {std::string(74 + 70, 'y') + "z", 3},        // the second line holds 74
      {[] {
         std::string s;
         for (int i = 0; i < 400; ++i) s += "☺é";
         return s;
       }(),
       0},  // many lines; what matters is that each keeps the rules
      {std::string(4095, 'x') + "\xC3\xA9y", 0},  // a character across the writer's pieces
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = physicalLines(folded("NOTE", c.value));
    if (c.lineCount != 0) {
      EXPECT_EQ(lines.size(), c.lineCount) << c.value;
    }
    expectFoldedWell(lines);
    EXPECT_EQ(unfolded(lines), "NOTE:" + c.value);
  }
}

// The file's bytes go out decoded and escaped as the escaping of their
// UTF-8 would: also where a line break or a character of several octets
// meets the end of a piece the writer takes at once.
TEST(ContentLineFolding, DecodedTextIsTheEscapedUtf8Folded) {
  std::string everyByte;
  for (int round = 0; round < 24; ++round)
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::string cases[] = {
      "Smith, Ann; \\server\\share",
      std::string(4095, 'x') + "\r\n" + std::string(10, 'y'),
      std::string(4094, 'x') + "\r\n\r" + std::string(10, 'y'),
      std::string(4095, 'x') + "\x82\x82",
      everyByte,
  };
  for (const std::string& text : cases) {
    for (CodePage page : {CodePage::Cp437, CodePage::Latin1}) {
      std::string out = written([&](OutputSink& sink) {
        ContentLines lines(sink);
        lines.begin("DESCRIPTION");
        lines.text(page, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        lines.end();
      });
      std::vector<std::string> lines = physicalLines(out);
      expectFoldedWell(lines);
      std::string utf8;
      appendUtf8(page, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, utf8);
      EXPECT_EQ(unfolded(lines), "DESCRIPTION:" + escaped(utf8)) << text.substr(0, 40);
    }
  }
}

// Where a value meets the end of the line: a plain value that fills the
// line exactly goes on it whole, one octet more folds; a character of two
// or three octets and an escape at the line's last octets; runs around the
// sixteen-byte steps in which plain bytes are found.
TEST(ContentLineFolding, TextAtTheLinesEndFoldsOnlyWhereACharacterWouldNotFit) {
  struct {
    size_t column;  // where the text begins
    std::string text;
    size_t lineCount;
  } cases[] = {
      {5, std::string(70, 'a'), 1},
      {5, std::string(71, 'a'), 2},
      {59, std::string(16, 'a'), 1},
      {59, std::string(17, 'a'), 2},
      {60, std::string(15, 'a'), 1},
      {73, "\x82", 1},  // é ends at 75
      {74, "\x82", 2},  // é would straddle the fold
      {72, "\x01", 1},  // ☺ ends at 75
      {73, "\x01", 2},
      {74, ",", 2},      // "\" ends the line, "," begins the next
      {73, "\r\n", 1},  // "\n" ends at 75
      {75, "a", 2},
      {5, std::string(15, 'a') + ";" + std::string(60, 'b'), 2},
      {5, std::string(16, 'a') + "\x82" + std::string(60, 'b'), 2},
      {5, std::string(17, 'a') + "\\" + std::string(60, 'b'), 2},
      {5, std::string(7, 'a') + "\x7F" + std::string(7, 'b'), 1},
      {5, std::string(8, 'a') + "\t" + std::string(6, 'b'), 1},
      {5, std::string(148, 'a'), 3},  // 70, 74 and 4
      {5, std::string(144, 'a'), 2},  // 70 and 74: the second line full
  };
  for (const auto& c : cases) {
    std::string out = written([&](OutputSink& sink) {
      ContentLines lines(sink);
      lines.begin("NOTE");
      lines.raw(std::string(c.column - 5, 'x'));
      lines.text(CodePage::Cp437, {reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()});
      lines.end();
    });
    std::vector<std::string> lines = physicalLines(out);
    EXPECT_EQ(lines.size(), c.lineCount) << c.column << ": " << c.text;
    expectFoldedWell(lines);
    expectFoldedLate(lines);
    std::string utf8;
    appendUtf8(CodePage::Cp437, {reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()}, utf8);
    EXPECT_EQ(unfolded(lines), "NOTE:" + std::string(c.column - 5, 'x') + escaped(utf8));
  }
}

}  // namespace
}  // namespace fv::test
