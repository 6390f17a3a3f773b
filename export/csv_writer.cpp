#include "export/csv_writer.h"

namespace fv {

CsvWriter::CsvWriter(OutputSink& sink, CsvStyle style) : sink_(sink), style_(style) {
  if (style_.byteOrderMark) sink_.write("\xEF\xBB\xBF");
}

void CsvWriter::cell(std::string_view value) {
  if (cellsInRow_ > 0) sink_.write(style_.delimiter);
  std::string_view guard = looksLikeFormula(value) ? "'" : "";
  bool quoted = style_.quoteAll || needsQuotes(value);
  if (quoted) {
    writeQuoted(guard, value);
  } else {
    sink_.write(guard);
    sink_.write(value);
  }
  ++cellsInRow_;
  lastCellEmpty_ = value.empty() && !quoted;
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

bool CsvWriter::needsQuotes(std::string_view value) const {
  for (char c : value)
    if (c == style_.delimiter || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

bool CsvWriter::looksLikeFormula(std::string_view value) const {
  return style_.formulaGuard && !value.empty() &&
         std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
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

}  // namespace fv
