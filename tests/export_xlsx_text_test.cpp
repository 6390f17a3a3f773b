// A cell's text as the workbook holds it, its place in the sheet's XML,
// and the names of its sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/sheet_names.h"
#include "export/sheet_xml.h"
#include "export/xlsx_text.h"
#include "tests/support/export_string_sink.h"

namespace fv {
namespace {

std::string escaped(const std::string& text) {
  std::string out;
  appendXlsxText(text, out);
  return out;
}

// How a reader of the format decodes a cell: left to right, each
// "_xHHHH_" one character, an underscore taken only once.
std::string decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Seven characters are needed, so the bound is tested before text[i + 6] is read. In
    // "_x12345_" that place holds '5', so the text stays as it is.
    if (text.compare(i, 2, "_x") == 0 && i + 6 < text.size() && text[i + 6] == '_' &&
        text.substr(i + 2, 4).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      // The cast to char is enough because the escapes decoded here stand for ASCII: "000D" gives
      // 13, a CR.
      out += static_cast<char>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
      // Six here and one from the loop pass the closing underscore, so it can't open another
      // escape: "_x005F_x0041_" gives "_", then the plain "x0041_", not "_A".
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(XlsxText, ControlCharactersAndEscapeLikeTextsAreWrittenSoThatTheyDecodeBack) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Tab and LF may stand raw, but an XML parser turns a raw CR into LF, so CR has to be escaped.
  const std::vector<Case> cases = {
      {"plain =1+1 0012", "plain =1+1 0012"},
      {"tab\tlf\n", "tab\tlf\n"},
      {"cr\r\n", "cr_x000D_\n"},
      {std::string("\x01\x1f", 2), "_x0001__x001F_"},
      {"_x0041_", "_x005F_x0041_"},
      {"_x005F_x0041_", "_x005F_x005F_x005F_x0041_"},
      // An escape behind four hex digits would close a sequence.
      {"_x1234\x01", "_x005F_x1234_x0001_"},
      {"_x12345_ _xABCG_ _x_ x0041_", "_x12345_ _xABCG_ _x_ x0041_"},
      {"Köln_", "Köln_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped(c.text), c.written) << c.text;
    EXPECT_EQ(decoded(escaped(c.text)), c.text) << c.text;
  }
  // Every ASCII character but NUL, then pieces that form escapes across their joins: "_x1234"
  // before "__x0001_" reads as "_x1234_" followed by "_x0001_".
  std::string every;
  for (int b = 1; b < 0x80; ++b) every += static_cast<char>(b);
  for (const char* piece : {"_x0041_", "_x00", "_x1234", "__x0001_"}) every += piece;
  every += '\r';
  EXPECT_EQ(decoded(escaped(every)), every);
  // Decoding alone would not notice a control character left raw, so the written text is searched
  // for some of them too.
  EXPECT_EQ(escaped(every).find_first_of(std::string("\x01\x02\r\x1f", 4)), std::string::npos);
}

TEST(SheetNames, NamesAreCleanedShortenedAndMadeUnique) {
  // One object takes all the names in order, so a case depends on those before it: " ' " cleans to
  // nothing and gets "Sheet 2" because "" already took "Sheet". "History" is numbered at its first
  // use, being a name Excel reserves. The limit is 31 characters, not bytes: the cut "für" name is
  // 32 bytes long.
  SheetNames names;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Contacts", "Contacts"},
      {"contacts", "contacts 2"},  // letter case aside, the name is taken
      {"CONTACTS", "CONTACTS 3"},
      {"a/b\\c:d*e?f[g]h", "a_b_c_d_e_f_g_h"},
      {"  two\n\tlines  ", "two lines"},
      {"'quoted'", "quoted"},
      {"", "Sheet"},
      {" ' ", "Sheet 2"},
      {"History", "History 2"},
      {"KÖLN", "KÖLN"},
      {"köln", "köln 2"},
      {"Ein sehr langer Name für eine Datenbank", "Ein sehr langer Name für eine D"},
      {"Ein sehr langer Name für eine Datenbank", "Ein sehr langer Name für eine 2"},
      // Cut, a name may end in a space, which goes.
      {std::string(30, 'y') + " z", std::string(30, 'y')},
      {std::string(30, 'y') + " z", std::string(29, 'y') + " 2"},
  };
  for (const auto& [wanted, name] : cases) EXPECT_EQ(names.take(wanted), name) << wanted;
}

TEST(SheetNames, ASheetThatGoesOnTakesTheNextNumber) {
  SheetNames names;
  EXPECT_EQ(names.take("Notes"), "Notes");
  EXPECT_EQ(names.take("Notes 2"), "Notes 2");
  // "Notes 2" was taken under its own name, so the count passes over it to 3.
  EXPECT_EQ(names.take("Notes"), "Notes 3");
  EXPECT_EQ(names.take("Notes"), "Notes 4");
  std::string full(40, 'x');
  EXPECT_EQ(names.take(full), std::string(31, 'x'));
  // The number counts towards the 31 characters: " 2" leaves room for 29 x's, " 10" for 28.
  for (int n = 2; n <= 12; ++n)
    EXPECT_EQ(names.take(full), std::string(31 - std::to_string(n).size() - 1, 'x') + " " +
                                    std::to_string(n));
}

// A data row's cells: one behind left-out cells says where it stands, in
// the letters of its column; the others go without.
TEST(SheetXml, ACellBehindEmptyOnesSaysItsPlaceAndTextIsWrittenAsXml) {
  // The column counts from 0, so 25 is Z, 26 is AA and 16383 is XFD, the last column Excel has.
  // The first row begun after begin() is row 2.
  struct Case {
    uint32_t column;
    std::string place;
  };
  for (const Case& c : std::vector<Case>{
           {1, "B2"}, {25, "Z2"}, {26, "AA2"}, {51, "AZ2"}, {52, "BA2"}, {701, "ZZ2"},
           {702, "AAA2"}, {16383, "XFD2"}}) {
    fv::test::StringSink sink;
    SheetXml sheet(sink);
    sheet.begin({}, true);
    sheet.beginRow();
    // Empty cells write nothing but still move the column on.
    for (uint32_t i = 0; i < c.column; ++i) sheet.cell(std::string_view());
    sheet.cell("x");
    sheet.cell("y");
    sheet.endRow();
    sink.finish();
    // Starting the match at <row> also proves that the empty cells left no elements before x.
    EXPECT_NE(sink.text().find("<row><c r=\"" + c.place +
                               "\" t=\"inlineStr\"><is><t>x</t></is></c><c t=\"inlineStr\"><is><t>y</t></is></c></row>"),
              std::string::npos)
        << c.place;
  }
  // Space at either end needs xml:space="preserve" or a reader may drop it; space inside does not.
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"a<b>&c", "<t>a&lt;b&gt;&amp;c</t>"},
      {" lead", "<t xml:space=\"preserve\"> lead</t>"},
      {"trail\t", "<t xml:space=\"preserve\">trail\t</t>"},
      {"in side", "<t>in side</t>"},
      {"cr\r", "<t>cr_x000D_</t>"},
      {"_x0041_", "<t>_x005F_x0041_</t>"},
  };
  for (const auto& [text, written] : cells) {
    // A new sink for each case keeps a match from coming from an earlier one.
    fv::test::StringSink sink;
    SheetXml sheet(sink);
    sheet.begin({}, true);
    sheet.beginRow();
    sheet.cell(text);
    sheet.endRow();
    sink.finish();
    EXPECT_NE(sink.text().find("<row><c t=\"inlineStr\"><is>" + written + "</is></c></row>"),
              std::string::npos)
        << sink.text();
  }
}

}  // namespace
}  // namespace fv
