#include "export/sheet_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "export/xlsx_text.h"

namespace fv {
namespace {

// What a spreadsheet's cell holds at most, in characters.
constexpr size_t CELL_CHARACTERS = 32767;
// A plain cell up to this long is put together in the buffer in one piece.
constexpr size_t SHORT_CELL = 4096;
// The most a cell's tags take: "<c r="XFD1048576" t="inlineStr" s="1"><is>
// <t xml:space="preserve">" and "</t></is></c>".
constexpr size_t CELL_TAGS = 96;
constexpr std::string_view CELL_END = "</t></is></c>";
constexpr double WIDEST_COLUMN = 100;

constexpr std::string_view SHEET_HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

char* append(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

size_t characters(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Cuts a text to its first n characters, never inside an escape.
void cutToCharacters(std::string& text, size_t n) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == n) break;
  }
  size_t escape = text.rfind("_x", end);
  if (escape != std::string::npos && escape + 7 > end) end = escape;
  text.resize(end);
}

// XML readers drop white space at either end of a text unless told.
bool isSpaceAtEnd(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A form column as wide as its field; the record's own as wide as what
// they hold.
double widthOf(const TableColumn& column) {
  double name = static_cast<double>(characters(column.name));
  if (column.width > 0) return std::min(std::max<double>(column.width, name) + 1, WIDEST_COLUMN);
  if (column.name == "stamp") return 20;
  if (column.name == "text" || column.name == "hex") return 60;
  return std::max(10.0, name + 2);
}

// A width in characters as the sheet stores it: the pixels of that many
// digits of the default font (7 each) and the cell's margin (5), in
// 1/256ths of a digit, as spreadsheets show it.
std::string storedWidth(double characters) {
  double pixels = std::floor(characters * 7 + 0.5) + 5;
  double stored = std::floor(pixels / 7 * 256) / 256;
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, stored).ptr);
}

// The text with the characters XML takes as markup written as entities.
void putXml(OutputSink& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = text.find_first_of("<>&"); i != std::string_view::npos;
       i = text.find_first_of("<>&", start)) {
    out.write(text.substr(start, i - start));
    out.write(text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : "&amp;");
    start = i + 1;
  }
  out.write(text.substr(start));
}

// Writes a column's letters ("A" for 0, ..., "Z", "AA", ...) at p, and
// gives the place behind them.
char* putColumnLetters(char* p, uint32_t column) {
  char letters[8];
  size_t n = 0;
  for (uint32_t left = column + 1; left > 0; left = (left - 1) / 26)
    letters[n++] = static_cast<char>('A' + (left - 1) % 26);
  while (n > 0) *p++ = letters[--n];
  return p;
}

}  // namespace

void SheetXml::begin(std::span<const TableColumn> columns, bool selected) {
  out_.write(SHEET_HEAD);
  out_.write(selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                      : "<sheetViews><sheetView workbookViewId=\"0\">");
  out_.write(
      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "<selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/>");
  if (!columns.empty()) {
    out_.write("<cols>");
    for (size_t c = 0; c < columns.size(); ++c) {
      std::string n = std::to_string(c + 1);
      out_.write("<col min=\"" + n + "\" max=\"" + n + "\" width=\"" +
                 storedWidth(widthOf(columns[c])) + "\" customWidth=\"1\"/>");
    }
    out_.write("</cols>");
  }
  out_.write("<sheetData>");
  row_ = 0;
  beginRow();
  bold_ = true;
  for (const TableColumn& column : columns) cell(std::string_view(column.name));
  bold_ = false;
  endRow();
}

void SheetXml::beginRow() {
  ++row_;
  column_ = 0;
  skipped_ = false;
  cut_.clear();
  out_.write("<row>");
}

void SheetXml::endRow() { out_.write("</row>"); }

void SheetXml::end() { out_.write("</sheetData></worksheet>"); }

void SheetXml::skip() {
  ++column_;
  skipped_ = true;
}

void SheetXml::written() {
  ++column_;
  skipped_ = false;
}

// A cell's opening tags, with its place when a cell before it was left out.
char* SheetXml::openCell(char* p, bool spaced) const {
  if (skipped_) {
    p = append(p, "<c r=\"");
    p = putColumnLetters(p, column_);
    p = std::to_chars(p, p + 10, row_).ptr;
    p = append(p, "\" t=\"inlineStr\"");
  } else {
    p = append(p, "<c t=\"inlineStr\"");
  }
  if (bold_) p = append(p, " s=\"1\"");
  return append(p, spaced ? "><is><t xml:space=\"preserve\">" : "><is><t>");
}

// A plain cell with its tags, put together in the buffer in one piece;
// false, and nothing written, for any other.
bool SheetXml::putPlain(std::span<const uint8_t> text) {
  if (text.empty()) {
    skip();
    return true;
  }
  if (text.size() > SHORT_CELL) return false;
  bool spaced = text.front() == ' ' || text.back() == ' ';
  char* p = openCell(out_.reserve(text.size() + CELL_TAGS), spaced);
  if (!copyIfSheetPlain(p, text)) return false;
  out_.commit(append(p + text.size(), CELL_END));
  written();
  return true;
}

void SheetXml::putDecoded(CodePage page, std::span<const uint8_t> text) {
  decoded_.clear();
  appendUtf8(page, text, decoded_);
  putText(decoded_);
}

void SheetXml::putText(std::string_view utf8) {
  escaped_.clear();
  appendXlsxText(utf8, escaped_);
  if (escaped_.size() > CELL_CHARACTERS && characters(escaped_) > CELL_CHARACTERS) {
    cutToCharacters(escaped_, CELL_CHARACTERS);
    cut_.push_back(column_);
  }
  bool spaced = isSpaceAtEnd(escaped_.front()) || isSpaceAtEnd(escaped_.back());
  char* p = out_.reserve(CELL_TAGS);
  out_.commit(openCell(p, spaced));
  putXml(out_, escaped_);
  out_.write(CELL_END);
  written();
}

void SheetXml::number(uint64_t value) {
  char* p = openCell(out_.reserve(CELL_TAGS + 20), false);
  p = std::to_chars(p, p + 20, value).ptr;
  out_.commit(append(p, CELL_END));
  written();
}

}  // namespace fv
