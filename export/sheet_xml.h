// A worksheet's XML, written straight into the output's buffer: a view
// whose header row stays in place, the columns' widths, then the rows.
// Every cell is an inline string, so that no reader takes a value for a
// number, a date or a formula; an empty cell is left out, and the cell
// behind it says where it stands (an "r" attribute), which the others go
// without. A cell's text is escaped as xlsx_text.h says and cut to the
// 32,767 characters a cell holds, never inside an escape.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/code_page.h"
#include "export/output_sink.h"
#include "export/table_columns.h"

namespace fv {

class SheetXml {
 public:
  explicit SheetXml(OutputSink& out) : out_(out) {}

  // The sheet's head and its header row, in bold; the selected sheet is
  // the one a reader shows first.
  void begin(std::span<const TableColumn> columns, bool selected);
  // A row's cells, one call for each column, as walkCells() makes them.
  void beginRow();
  void cell(std::string_view utf8) {
    if (!putPlain({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()})) putText(utf8);
  }
  void cell(CodePage page, std::span<const uint8_t> text) {
    if (!putPlain(text)) putDecoded(page, text);
  }
  void number(uint64_t value);
  void endRow();
  void end();
  // The columns of the row just written whose cells were cut short.
  std::span<const size_t> cutColumns() const { return cut_; }

 private:
  bool putPlain(std::span<const uint8_t> text);
  void putDecoded(CodePage page, std::span<const uint8_t> text);
  void putText(std::string_view utf8);
  char* openCell(char* p, bool spaced) const;
  void skip();
  void written();

  OutputSink& out_;
  uint32_t row_ = 0;      // the row being written, from 1
  uint32_t column_ = 0;   // the next cell's, from 0
  bool skipped_ = false;  // a cell of the row was left out since the last written
  bool bold_ = false;     // the header's cells
  std::string decoded_;   // a value of the file's page as UTF-8
  std::string escaped_;   // a cell's text as the sheet holds it
  std::vector<size_t> cut_;
};

}  // namespace fv
