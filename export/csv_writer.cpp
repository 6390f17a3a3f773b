#include "export/csv_writer.h"

#include <charconv>
#include <cstring>

#include "export/plain_run.h"

namespace fv {
namespace {

// A plain cell up to this long is put together in the buffer in one piece.
constexpr size_t SHORT_CELL = 4096;

std::string_view charsOf(std::span<const uint8_t> text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

bool startsFormula(char c) { return std::string_view("=+-@\t\r").find(c) != std::string_view::npos; }

}  // namespace

CsvWriter::CsvWriter(OutputSink& sink, CsvStyle style) : sink_(sink), style_(style) {
  if (style_.byteOrderMark) sink_.write("\xEF\xBB\xBF");
}

void CsvWriter::writeOther(CodePage page, std::span<const uint8_t> text) {
  size_t plainEnd = plainRunEnd(text, 0, '"', static_cast<uint8_t>(style_.delimiter));
  if (plainEnd < text.size()) return writeDecoded(page, text, plainEnd);
  writeText(charsOf(text));
}

// Digits need neither quotes nor a guard.
void CsvWriter::number(uint64_t value) {
  char* p = sink_.reserve(23);
  if (cellsInRow_ > 0) *p++ = style_.delimiter;
  if (style_.quoteAll) *p++ = '"';
  p = std::to_chars(p, p + 20, value).ptr;
  if (style_.quoteAll) *p++ = '"';
  sink_.commit(p);
  ended(false, style_.quoteAll);
}

// A row of one empty cell would be an empty line, which readers skip: its
// cell is written as "".
void CsvWriter::endRow() {
  if (cellsInRow_ == 1 && lastCellEmpty_) sink_.write("\"\"");
  sink_.write("\r\n");
  cellsInRow_ = 0;
}

void CsvWriter::row(std::span<const std::string> cells) {
  for (const std::string& value : cells) cell(value);
  endRow();
}

void CsvWriter::separate() {
  if (cellsInRow_ > 0) sink_.write(style_.delimiter);
}

void CsvWriter::ended(bool empty, bool quoted) {
  ++cellsInRow_;
  lastCellEmpty_ = empty && !quoted;
}

bool CsvWriter::needsQuotes(std::string_view value) const {
  for (char c : value)
    if (c == style_.delimiter || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

bool CsvWriter::looksLikeFormula(std::string_view value) const {
  return style_.formulaGuard && !value.empty() && startsFormula(value.front());
}

void CsvWriter::writeQuoted(std::string_view guard, std::string_view value) {
  sink_.write('"');
  sink_.write(guard);
  size_t runStart = 0;
  for (size_t quote = value.find('"'); quote != std::string_view::npos;
       quote = value.find('"', quote + 1)) {
    sink_.write(value.substr(runStart, quote + 1 - runStart));
    sink_.write('"');
    runStart = quote + 1;
  }
  sink_.write(value.substr(runStart));
  sink_.write('"');
}

void CsvWriter::writeText(std::string_view value) {
  separate();
  std::string_view guard = looksLikeFormula(value) ? "'" : "";
  bool quoted = style_.quoteAll || needsQuotes(value);
  if (quoted) {
    writeQuoted(guard, value);
  } else {
    sink_.write(guard);
    sink_.write(value);
  }
  ended(value.empty(), quoted);
}

// A plain cell with the delimiter, the quotes and the guard around it, put
// together in the buffer in one piece; false, and nothing written, for any
// other. What it needs of the style is read first: a store through the
// buffer's pointer could be one into the writer, to the compiler.
bool CsvWriter::putPlain(std::span<const uint8_t> text) {
  if (text.size() > SHORT_CELL) return false;
  const CsvStyle style = style_;
  const bool first = cellsInRow_ == 0;
  const bool guard = looksLikeFormula(charsOf(text));
  char* p = sink_.reserve(text.size() + 4);
  if (!first) *p++ = style.delimiter;
  if (style.quoteAll) *p++ = '"';
  if (guard) *p++ = '\'';
  if (!copyIfPlain(p, text, '"', static_cast<uint8_t>(style.delimiter))) return false;
  p += text.size();
  if (style.quoteAll) *p++ = '"';
  sink_.commit(p);
  ended(text.empty(), style.quoteAll);
  return true;
}

// A byte that decodes to the delimiter, a quote, CR or LF puts the cell in
// quotes; only those that stay as they are can (the characters of a page
// from 0x80 on and its glyphs of the control bytes are all beyond ASCII).
void CsvWriter::writeDecoded(CodePage page, std::span<const uint8_t> text, size_t plainEnd) {
  bool quoted = style_.quoteAll;
  for (size_t i = plainEnd; i < text.size() && !quoted; ++i) {
    std::string_view decoded = utf8Of(page, text[i]);
    quoted = decoded.size() == 1 && needsQuotes(decoded);
  }
  separate();
  if (quoted) sink_.write('"');
  if (looksLikeFormula(utf8Of(page, text[0]))) sink_.write('\'');
  const auto delimiter = static_cast<uint8_t>(style_.delimiter);
  for (size_t i = 0; i < text.size();) {
    size_t run = plainRunEnd(text, i, '"', delimiter);
    sink_.write(charsOf(text.subspan(i, run - i)));
    if (run == text.size()) break;
    std::string_view decoded = utf8Of(page, text[run]);
    sink_.write(decoded);
    if (decoded == "\"") sink_.write('"');
    i = run + 1;
  }
  if (quoted) sink_.write('"');
  ended(false, quoted);
}

}  // namespace fv
