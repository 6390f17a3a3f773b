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
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = physicalLines(folded("NOTE", c.value));
    if (c.lineCount != 0) {
      EXPECT_EQ(lines.size(), c.lineCount) << c.value;
    }
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), CONTENT_LINE_OCTETS) << line;
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
      // The first octet of a line never continues a character.
      size_t first = line.starts_with(' ') ? 1 : 0;
      if (line.size() > first) {
        EXPECT_NE(static_cast<unsigned char>(line[first]) & 0xC0, 0x80) << line;
      }
    }
    EXPECT_EQ(unfolded(lines), "NOTE:" + c.value);
  }
}

}  // namespace
}  // namespace fv::test
