// What --list-fields prints for each file instead of its records: a table
// of the columns, tab-separated, with a header line:
//   file, column, name from, id, row:column, width x height, key, kind,
//   choices (the item labels joined with '/').
#pragma once

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/output_sink.h"

namespace fv {

class FieldListWriter final : public RecordWriter {
 public:
  FieldListWriter(OutputSink& sink, CodePage page) : sink_(sink), page_(page) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord&) override { return !sink_.failed(); }
  void finish() override {}

 private:
  OutputSink& sink_;
  CodePage page_;
  bool headerWritten_ = false;
};

}  // namespace fv
