// Data records as a workbook: a sheet for each file, named from its
// database's name, with the columns that CSV has, a bold header row that
// stays in view, and every cell a string, so that no value is ever taken
// for a number, a date or a formula. Rows past a sheet's last go on in a
// sheet of the same name with a number, and so do those past the most
// XML a sheet's entry of the archive holds. The workbook is written front
// to back as it goes, each sheet deflated as its rows come, so that it
// takes the same memory for any number of records and can go to a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/messages.h"
#include "export/output_sink.h"
#include "export/sheet_names.h"
#include "export/sheet_xml.h"
#include "export/stray_cells.h"
#include "export/table_columns.h"
#include "export/zip_writer.h"

namespace fv {

// The rows a sheet holds, its header among them.
constexpr uint32_t SHEET_ROWS = 1048576;
// A sheet goes on in the next one once its XML holds this many bytes: a
// record's body is at most 64 KiB, which as a row, every byte escaped and
// the tags of its cells around, stays far below the 64 MiB left to the
// 32-bit sizes of the sheet's entry.
constexpr uint64_t SHEET_BYTES = ZIP32_END - (uint64_t{64} << 20);

struct SheetLimits {
  uint32_t rows = SHEET_ROWS;
  uint64_t bytes = SHEET_BYTES;
  uint64_t zip64From = ZIP32_END;  // as ZipWriter takes it
};

class XlsxRecordWriter final : public RecordWriter {
 public:
  XlsxRecordWriter(OutputSink& out, CodePage page, Messages& messages, SheetLimits limits = {});

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  void finish() override;

 private:
  void beginSheet();
  void endSheet();
  void warnCut(const ExportedRecord& record);
  void putPart(const std::string& name, const std::string& xml);

  OutputSink& out_;
  CodePage page_;
  Messages& messages_;
  SheetLimits limits_;
  ZipWriter zip_;
  ZipEntrySink entry_;
  SheetXml sheet_;
  SheetNames names_;
  std::vector<std::string> sheets_;  // the names of those begun
  const ExportedFile* file_ = nullptr;
  std::vector<TableColumn> columns_;
  StrayCells strays_;
  std::string wanted_;  // the name the file's sheets are named from
  uint32_t rows_ = 0;   // of the sheet at hand, its header among them
  bool sheetOpen_ = false;
};

}  // namespace fv
