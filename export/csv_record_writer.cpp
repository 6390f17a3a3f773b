/*
 * Turns records into CSV rows: beginFile settles the columns and must succeed before record, which
 * walks the cells out.
 */
#include "export/csv_record_writer.h"

#include "export/table_columns.h"

namespace fv {

std::vector<std::string> CsvRecordWriter::headerFor(const ExportedFile& file) const {
  std::vector<std::string> names;
  for (TableColumn& column : tableColumns(file, page_)) names.push_back(std::move(column.name));
  return names;
}

bool CsvRecordWriter::beginFile(const ExportedFile& file, std::string& reason) {
  std::vector<std::string> names = headerFor(file);
  // Holds without a header row too: rows must not change columns midway.
  if (file_ != nullptr && names != columns_) {
    reason = "its columns differ from the first file's; export it on its own";
    return false;
  }
  if (file_ == nullptr && header_) csv_.row(names);
  columns_ = std::move(names);
  // Kept by address, so the file must outlive its records.
  file_ = &file;
  strays_.beginFile(file.strays);
  return true;
}

bool CsvRecordWriter::record(const ExportedRecord& r) {
  walkCells(*file_, r, page_, strays_, csv_);
  csv_.endRow();
  return !sink_.failed();
}

}  // namespace fv
