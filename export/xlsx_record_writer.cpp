/*
 * Streams records into the sheets of one zip archive: rows go to sheet_, which writes XML into
 * entry_, which feeds the archive's open entry. Only one entry can be open at a time, so a sheet
 * is ended before the next begins. The parts that list the sheets are written in finish, when
 * their number is known.
 */
#include "export/xlsx_record_writer.h"

#include "export/record_text.h"
#include "export/workbook_parts.h"

namespace fv {
namespace {

// A database's name, or the file's where the database has none.
std::string sheetWanted(const ExportedFile& file, CodePage page) {
  std::string name = decodeText(page, bytesOf(file.databaseName));
  return name.find_first_not_of(' ') == std::string::npos ? file.name : name;
}

}  // namespace

XlsxRecordWriter::XlsxRecordWriter(OutputSink& out, CodePage page, Messages& messages,
                                   SheetLimits limits)
    : out_(out),
      page_(page),
      messages_(messages),
      limits_(limits),
      zip_(out, limits.zip64From),
      entry_(zip_, out),
      sheet_(entry_) {}

bool XlsxRecordWriter::beginFile(const ExportedFile& file, std::string&) {
  if (sheetOpen_) endSheet();
  // Only the pointer is kept, so the file must stay alive until its last record is written.
  file_ = &file;
  columns_ = tableColumns(file, page_);
  strays_.beginFile(file.strays);
  wanted_ = sheetWanted(file, page_);
  beginSheet();
  return true;
}

void XlsxRecordWriter::beginSheet() {
  sheets_.push_back(names_.take(wanted_));
  // The new name is already in sheets_, so its size is the sheet's number, counted from 1 over all
  // files.
  zip_.beginEntry(sheetPartName(sheets_.size()));
  sheet_.begin(columns_, sheets_.size() == 1);
  rows_ = 1;
  sheetOpen_ = true;
}

void XlsxRecordWriter::endSheet() {
  // From the inside out: the sheet's closing XML must reach entry_ before that is finished, and
  // all of it the archive before the entry ends.
  sheet_.end();
  entry_.finish();
  zip_.endEntry();
  sheetOpen_ = false;
}

bool XlsxRecordWriter::record(const ExportedRecord& record) {
  // Tested before the row is written, so a further sheet begins only when there is a record for
  // it. With 1048576 rows and one of them the header, a sheet takes 1048575 records.
  if (rows_ == limits_.rows || entry_.size() >= limits_.bytes) {
    // Put together first, because beginSheet changes both the last name and rows_.
    std::string full = "sheet '" + sheets_.back() + "' is full at " + counted(rows_ - 1, "record");
    endSheet();
    beginSheet();
    messages_.warn(file_->name, full + "; the rest go on in '" + sheets_.back() + "'");
  }
  sheet_.beginRow();
  walkCells(*file_, record, page_, strays_, sheet_);
  sheet_.endRow();
  ++rows_;
  if (!sheet_.cutColumns().empty()) warnCut(record);
  return !out_.failed();
}

void XlsxRecordWriter::warnCut(const ExportedRecord& record) {
  for (size_t column : sheet_.cutColumns())
    messages_.warn(file_->name, "offset " + std::to_string(record.offset) + ": a cell of " +
                                    columns_[column].name +
                                    " is cut to 32767 characters, the most a sheet's cell holds");
}

// A workbook holds a sheet at least: one of no file gets an empty one.
void XlsxRecordWriter::finish() {
  if (sheets_.empty()) {
    wanted_ = "Sheet1";
    beginSheet();
  }
  if (sheetOpen_) endSheet();
  putPart("[Content_Types].xml", contentTypesXml(sheets_.size()));
  putPart("_rels/.rels", packageRelationsXml());
  putPart("xl/workbook.xml", workbookXml(sheets_));
  putPart("xl/_rels/workbook.xml.rels", workbookRelationsXml(sheets_.size()));
  putPart("xl/styles.xml", stylesXml());
  zip_.finish();
}

void XlsxRecordWriter::putPart(const std::string& name, const std::string& xml) {
  zip_.beginEntry(name);
  entry_.write(xml);
  entry_.finish();
  zip_.endEntry();
}

}  // namespace fv
