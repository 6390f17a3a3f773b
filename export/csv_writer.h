// CSV as RFC 4180 has it: rows ended by CR LF, the last one too; a cell
// quoted only when it holds the delimiter, a quote, CR or LF, with its
// quotes doubled; CR and LF inside a cell kept as they are. The text is
// UTF-8, with a byte order mark in front when one is asked for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export/code_page.h"
#include "export/output_sink.h"

namespace fv {

struct CsvStyle {
  char delimiter = ',';
  bool byteOrderMark = false;
  bool quoteAll = false;  // every cell quoted, the empty ones too
  // A cell that begins with '=', '+', '-', '@', TAB or CR gets a leading
  // "'", so that a spreadsheet takes it for text and runs no formula.
  bool formulaGuard = false;
};

class CsvWriter {
 public:
  // The byte order mark, when asked for, goes out at once: a file of no
  // rows still says how it is encoded.
  CsvWriter(OutputSink& sink, CsvStyle style);

  // A cell of UTF-8 text. Printable ASCII other than the quote and the
  // delimiter needs no quotes and is the same in UTF-8 and on every page:
  // a cell of only such bytes, what most cells are, is copied as it is.
  void cell(std::string_view value) {
    if (!putPlain({reinterpret_cast<const uint8_t*>(value.data()), value.size()})) writeText(value);
  }
  // A cell of 8-bit text of the page, decoded as it goes out; the same
  // bytes as cell() of its UTF-8.
  void cell(CodePage page, std::span<const uint8_t> text) {
    if (!putPlain(text)) writeOther(page, text);
  }
  void number(uint64_t value);
  void endRow();
  // A whole row, such as the header.
  void row(std::span<const std::string> cells);

 private:
  bool needsQuotes(std::string_view value) const;
  bool looksLikeFormula(std::string_view value) const;
  void writeQuoted(std::string_view guard, std::string_view value);
  void writeText(std::string_view value);
  void writeOther(CodePage page, std::span<const uint8_t> text);
  bool putPlain(std::span<const uint8_t> text);
  void writeDecoded(CodePage page, std::span<const uint8_t> text, size_t plainEnd);
  void separate();
  void ended(bool empty, bool quoted);

  OutputSink& sink_;
  CsvStyle style_;
  size_t cellsInRow_ = 0;
  bool lastCellEmpty_ = false;
};

}  // namespace fv
