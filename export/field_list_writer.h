// What --list-fields prints for each file instead of its records: a table
// of the columns, tab-separated, with a header line:
//   file, column, name from, id, row:column, width x height, key, kind,
//   choices (the item labels joined with '/').
// A TAB, LF, CR or backslash inside a cell is written \t, \n, \r, \\, so
// that each line is one column. With -f jsonl, one JSON object for each
// column instead, under the same names ("name_from", "position", "size").
#pragma once

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/output_sink.h"

namespace fv {

class FieldListWriter final : public RecordWriter {
 public:
  FieldListWriter(OutputSink& sink, CodePage page, bool json)
      : sink_(sink), page_(page), json_(json) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord&) override { return !sink_.failed(); }
  void finish() override {}

 private:
  OutputSink& sink_;
  CodePage page_;
  bool json_;
  bool headerWritten_ = false;
};

}  // namespace fv
