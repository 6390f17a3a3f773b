// One vCard for each data record of a database whose form maps to a
// contact: BEGIN, VERSION, the mapped properties, REV from the record's
// stamp, a UID that every export of the same record repeats (the
// database's name, the record's id and its ordinal), END.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/contact_card.h"
#include "export/exported_record.h"
#include "export/text_lines.h"

namespace fv {

class VcardWriter final : public RecordWriter {
 public:
  VcardWriter(OutputSink& sink, CodePage page, VcardVersion version)
      : sink_(sink), lines_(sink), page_(page), version_(version) {}

  bool beginFile(const ExportedFile& file, std::string& reason) override;
  bool record(const ExportedRecord& record) override;
  void finish() override {}

 private:
  OutputSink& sink_;
  ContentLines lines_;
  CodePage page_;
  VcardVersion version_;
  std::unique_ptr<AddressCardMapper> mapper_;
  std::string uidLead_;  // "fvd-" and the database's checksum, for this file
  std::vector<CardProperty> card_;
};

// The UID's lead for a database: its name's CRC-32, so that the UID holds
// nothing a reader must unescape.
std::string uidLead(std::string_view databaseName);

// A stamp's YYYY-MM-DDTHH:MM:SS as the basic form YYYYMMDDTHHMMSS.
std::string basicStamp(std::string_view isoStamp);

}  // namespace fv
