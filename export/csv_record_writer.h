// Data records as CSV rows, in the columns of table_columns.h. The header
// row is fixed by the first file: a later file must give the same columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/code_page.h"
#include "export/csv_writer.h"
#include "export/exported_record.h"
#include "export/stray_cells.h"

namespace fv {

class CsvRecordWriter final : public RecordWriter {
 public:
  CsvRecordWriter(OutputSink& sink, CsvStyle style, CodePage page, bool header)
      : sink_(sink), csv_(sink, style), page_(page), header_(header) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  void finish() override {}

 private:
  std::vector<std::string> headerFor(const ExportedFile& file) const;

  OutputSink& sink_;
  CsvWriter csv_;
  CodePage page_;
  bool header_;
  const ExportedFile* file_ = nullptr;
  std::vector<std::string> columns_;  // the header, once the first file fixed it
  StrayCells strays_;
};

}  // namespace fv
