// What the readers of vCard and iCalendar forgive and the exporter must
// still keep: CR LF line ends only, no line longer than 75 octets, no fold
// inside a UTF-8 character.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace fv::test {

inline void expectContentLineRules(const std::string& text) {
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF in: " << line;
    if (line.starts_with(' ') && line.size() > 1) {
      EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << "a fold inside a character: " << line;
    }
  }
  EXPECT_EQ(start, text.size()) << "the text does not end in CR LF";
}

}  // namespace fv::test
