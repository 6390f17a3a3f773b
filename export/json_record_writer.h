// Records as JSON objects, one to a line (JSON Lines) or in one array:
//   {"file":..,"ordinal":..,"offset":..,"id":..,"kind":"data",
//    "stamp":"YYYY-MM-DDTHH:MM:SS" or null with "stamp_words":"0x.. 0x..",
//    "fields":{NAME:VALUE,..},"unmatched":[{"field":N,"value":V},..]
//    | "text":.. | "hex":.. | "key":.. "calendar":{..} | "base64":..,
//    "damaged":true when the end of the file cut the record short,
//    salvaged: "found":"walk"|"scan", "doubtful":true,
//    "repair":{"length":IN_FILE,"cut_to":TAKEN}}
//   and, salvaged with -i gaps: {"file":..,"gap":{"offset":..,"length":..,"hex":..}}
// The form's fields sit in an object of their own, so that a field called
// "id" meets no metadata.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/json_writer.h"

namespace fv {

class JsonRecordWriter final : public RecordWriter {
 public:
  JsonRecordWriter(OutputSink& sink, JsonLayout layout, CodePage page)
      : sink_(sink), records_(sink, layout), page_(page) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  bool gap(const ExportedGap& gap) override;
  void finish() override { records_.finish(); }

 private:
  void writeContents(JsonWriter& json, const ExportedRecord& record);
  void writeOwn(JsonWriter& json, const ExportedRecord& r);
  void writeCalendarDate(JsonWriter& json, const CalendarKey& key);
  void writeSalvage(JsonWriter& json, const ExportedRecord::Salvage& salvage);
  void writeFields(JsonWriter& json, const BoundRecord& fields);
  std::string_view unmatchedOpening(uint16_t fieldNumber);

  OutputSink& sink_;
  JsonRecords records_;
  CodePage page_;
  const ExportedFile* file_ = nullptr;
  std::vector<std::string> names_;  // of the chosen columns, as JSON keys
  std::vector<std::string> unmatchedOpenings_;  // by field number
};

}  // namespace fv
