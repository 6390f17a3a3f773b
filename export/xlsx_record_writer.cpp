#include "export/xlsx_record_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "export/record_text.h"
#include "export/xlsx_text.h"

namespace fv {
namespace {

// What a spreadsheet's cell holds at most, in characters.
constexpr size_t CELL_CHARACTERS = 32767;
constexpr double WIDEST_COLUMN = 100;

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

// A form column as wide as its field; the record's own as wide as what
// they hold.
double widthOf(const TableColumn& column) {
  double name = static_cast<double>(characters(column.name));
  if (column.width > 0) return std::min(std::max<double>(column.width, name) + 1, WIDEST_COLUMN);
  if (column.name == "stamp") return 20;
  if (column.name == "text" || column.name == "hex") return 60;
  return std::max(10.0, name + 2);
}

// A database's name, or the file's where the database has none.
std::string sheetWanted(const ExportedFile& file, CodePage page) {
  std::string name = decodeText(page, bytesOf(file.databaseName));
  return name.find_first_not_of(' ') == std::string::npos ? file.name : name;
}

}  // namespace

XlsxRecordWriter::XlsxRecordWriter(const std::string& path, std::string shownName, CodePage page,
                                   Messages& messages, uint32_t sheetRows)
    : shownName_(std::move(shownName)), cells_(page), messages_(messages), sheetRows_(sheetRows),
      page_(page) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // The rows' temporary files go where TMPDIR says, as the user chose
  // room for them, rather than always to /tmp.
  std::error_code failure;
  temporaryFolder_ = std::filesystem::temp_directory_path(failure).string();
  if (!failure) options.tmpdir = temporaryFolder_.data();
  workbook_ = workbook_new_opt(path.c_str(), &options);
  if (workbook_ == nullptr) {
    fail("no workbook can be made (out of memory)");
    return;
  }
  bold_ = workbook_add_format(workbook_);
  format_set_bold(bold_);
}

XlsxRecordWriter::~XlsxRecordWriter() {
  if (workbook_ != nullptr) lxw_workbook_free(workbook_);
}

bool XlsxRecordWriter::beginFile(const ExportedFile& file, std::string&) {
  if (failed_) return true;
  file_ = &file;
  columns_ = cells_.beginFile(file);
  wanted_ = sheetWanted(file, page_);
  addSheet();
  return true;
}

void XlsxRecordWriter::addSheet() {
  std::string name = sheetNames_.take(wanted_);
  sheet_ = workbook_add_worksheet(workbook_, name.c_str());
  if (sheet_ == nullptr) return fail("no sheet '" + name + "' can be added");
  for (size_t c = 0; c < columns_.size(); ++c) {
    auto column = static_cast<lxw_col_t>(c);
    worksheet_set_column(sheet_, column, column, widthOf(columns_[c]), nullptr);
  }
  worksheet_freeze_panes(sheet_, 1, 0);
  row_ = 0;
  for (size_t c = 0; c < columns_.size(); ++c) writeCell(c, columns_[c].name, bold_);
  row_ = 1;
  sheetName_ = name;
}

bool XlsxRecordWriter::record(const ExportedRecord& record) {
  if (failed_) return false;
  if (row_ == sheetRows_) {
    std::string full = sheetName_;
    addSheet();
    messages_.warn(file_->name, "sheet '" + full + "' is full at " +
                                    counted(sheetRows_ - 1, "record") + "; the rest go on in '" +
                                    sheetName_ + "'");
  }
  std::span<const std::string> cells = cells_.cells(record);
  for (size_t c = 0; c < cells.size() && !failed_; ++c)
    if (!cells[c].empty()) writeCell(c, cells[c], nullptr, &record);
  ++row_;
  return !failed_;
}

void XlsxRecordWriter::writeCell(size_t column, std::string_view value, lxw_format* format,
                                 const ExportedRecord* record) {
  text_.clear();
  appendXlsxText(value, text_);
  if (characters(text_) > CELL_CHARACTERS) {
    cutToCharacters(text_, CELL_CHARACTERS);
    messages_.warn(file_->name, "offset " + std::to_string(record ? record->offset : 0) +
                                    ": a cell of " + columns_[column].name + " is cut to " +
                                    std::to_string(CELL_CHARACTERS) +
                                    " characters, the most a sheet's cell holds");
  }
  lxw_error error = worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(column),
                                           text_.c_str(), format);
  if (error != LXW_NO_ERROR) fail(lxw_strerror(error));
}

void XlsxRecordWriter::finish() {
  if (failed_) return;
  lxw_error error = workbook_close(workbook_);
  workbook_ = nullptr;
  if (error != LXW_NO_ERROR) return fail(std::string("the workbook could not be written: ") + lxw_strerror(error));
  written_ = true;
}

void XlsxRecordWriter::fail(const std::string& why) {
  failed_ = true;
  messages_.fail(shownName_, why);
}

}  // namespace fv
