// Data records as a workbook: a sheet for each file, named from its
// database's name, with the columns that CSV has, a bold header row that
// stays in view, and every cell a string, so that no value is ever taken
// for a number, a date or a formula. Rows past a sheet's last go on in a
// sheet of the same name with a number. The workbook is written with the
// library's constant memory: each row goes to a temporary file as soon as
// it is whole, and the file at the path is written at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/messages.h"
#include "export/record_cells.h"
#include "export/sheet_names.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace fv {

// The rows a sheet holds, its header among them.
constexpr uint32_t SHEET_ROWS = 1048576;

class XlsxRecordWriter final : public RecordWriter {
 public:
  // The workbook goes to path; shownName names it in messages.
  XlsxRecordWriter(const std::string& path, std::string shownName, CodePage page,
                   Messages& messages, uint32_t sheetRows = SHEET_ROWS);
  // A workbook that was not finished is dropped, nothing written.
  ~XlsxRecordWriter() override;
  XlsxRecordWriter(const XlsxRecordWriter&) = delete;
  XlsxRecordWriter& operator=(const XlsxRecordWriter&) = delete;

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  // Writes the workbook; a failure is told in the messages.
  void finish() override;
  // Whether finish() wrote the whole workbook.
  bool written() const { return written_; }

 private:
  void addSheet();
  // The record names the place of a cell that is cut short; none for the
  // header.
  void writeCell(size_t column, std::string_view value, lxw_format* format,
                 const ExportedRecord* record = nullptr);
  void fail(const std::string& why);

  std::string temporaryFolder_;  // for the library's temporary files
  lxw_workbook* workbook_;
  std::string shownName_;
  RecordCells cells_;
  Messages& messages_;
  uint32_t sheetRows_;
  CodePage page_;
  lxw_format* bold_ = nullptr;
  SheetNames sheetNames_;
  const ExportedFile* file_ = nullptr;
  std::vector<TableColumn> columns_;
  std::string wanted_;     // the name the file's sheets are named from
  std::string sheetName_;  // of the sheet at hand
  lxw_worksheet* sheet_ = nullptr;
  uint32_t row_ = 0;  // the next row of the sheet
  std::string text_;  // a cell as the sheet holds it
  bool failed_ = false;
  bool written_ = false;
};

}  // namespace fv
