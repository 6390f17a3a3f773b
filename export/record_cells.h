// A record's cells in the columns that the CSV export has, for the
// writers of other tables: the record's own columns first (file, ordinal,
// offset, id, kind, stamp, stamp_words, found), then the form's chosen
// columns in form order, then a "field N" column for each value a record
// can hold that no field takes, or one "text" or "hex" column for the
// databases without fields. Every cell is UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/stray_cells.h"

namespace fv {

struct TableColumn {
  std::string name;
  int width = 0;  // the form field's width in characters; 0 for the others
};

class RecordCells {
 public:
  explicit RecordCells(CodePage page) : page_(page) {}

  // The file's columns, in order; its records come next.
  std::vector<TableColumn> beginFile(const ExportedFile& file);
  // One cell for each column but "found", which only a salvaged record
  // has; the strings are kept from record to record.
  std::span<const std::string> cells(const ExportedRecord& record);

 private:
  std::string& next();
  void addContents(const ExportedRecord& record);
  void addStrays(const BoundRecord& fields);

  CodePage page_;
  const ExportedFile* file_ = nullptr;
  std::vector<std::string> cells_;
  size_t used_ = 0;
  StrayCells strays_;
};

}  // namespace fv
