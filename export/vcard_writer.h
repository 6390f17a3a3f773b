// One vCard for each data record of a database whose form maps to a
// contact: BEGIN, VERSION, the mapped properties, REV from the record's
// stamp, a UID that every export of the same record repeats (the
// database's name, the record's id and its ordinal), END.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/contact_card.h"
#include "export/contact_map.h"
#include "export/exported_record.h"
#include "export/text_lines.h"

namespace fv {

class VcardWriter final : public RecordWriter {
 public:
  // map: the lines of --map, or none for the built-in address form's
  // mapping and the automatic one of other forms. showMap: each file's map
  // is written instead of its cards.
  VcardWriter(OutputSink& sink, CodePage page, VcardVersion version,
              std::optional<std::vector<MapLine>> map, bool showMap)
      : sink_(sink), lines_(sink), page_(page), version_(version), map_(std::move(map)),
        showMap_(showMap) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  void finish() override {}

 private:
  OutputSink& sink_;
  ContentLines lines_;
  CodePage page_;
  VcardVersion version_;
  bool chooseMapper(const ExportedFile& file, std::string& reason);

  std::optional<std::vector<MapLine>> map_;
  bool showMap_;
  std::unique_ptr<CardMapper> mapper_;
  std::string uidLead_;  // "fvd-" and the database's checksum, for this file
};

}  // namespace fv
