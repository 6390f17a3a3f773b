#include "export/csv_record_writer.h"

#include "export/record_text.h"

namespace fv {

std::vector<std::string> CsvRecordWriter::headerFor(const ExportedFile& file) const {
  std::vector<std::string> names;
  for (unsigned c = OwnFile; c <= OwnFound; ++c)
    if (file.writes(static_cast<OwnColumn>(c))) names.emplace_back(OWN_COLUMNS[c]);
  for (size_t c : file.chosen) names.push_back(decodeText(page_, bytesOf(file.columns[c].name)));
  if (file.writes(OwnUnmatched))
    for (const StrayColumn& stray : file.strays) names.push_back(stray.name);
  if (file.writes(OwnText)) names.emplace_back(OWN_COLUMNS[OwnText]);
  if (file.writes(OwnHex)) names.emplace_back(OWN_COLUMNS[OwnHex]);
  return names;
}

bool CsvRecordWriter::beginFile(const ExportedFile& file, std::string& reason) {
  std::vector<std::string> names = headerFor(file);
  if (file_ != nullptr && names != columns_) {
    reason = "its columns differ from the first file's; export it on its own";
    return false;
  }
  if (file_ == nullptr && header_) csv_.row(names);
  columns_ = std::move(names);
  file_ = &file;
  strays_.beginFile(file.strays);
  return true;
}

bool CsvRecordWriter::record(const ExportedRecord& r) {
  const ExportedFile& f = *file_;
  if (f.writes(OwnFile)) csv_.cell(f.name);
  if (f.writes(OwnOrdinal)) csv_.number(r.ordinal);
  if (f.writes(OwnOffset)) csv_.number(r.offset);
  if (f.writes(OwnId)) csv_.number(r.id);
  if (f.writes(OwnKind)) csv_.cell(KindName(r.kind).text());
  if (f.writes(OwnStamp)) csv_.cell(r.stamp ? r.stamp->text() : "");
  if (f.writes(OwnStampWords) && r.stamp) csv_.cell(std::string_view());
  if (f.writes(OwnStampWords) && !r.stamp) csv_.cell(stampWords(r.date, r.time));
  if (f.writes(OwnFound) && r.salvage)
    csv_.cell(r.salvage->found == FoundBy::Walk ? "walk" : "scan");
  writeContents(r);
  csv_.endRow();
  return !sink_.failed();
}

void CsvRecordWriter::writeContents(const ExportedRecord& r) {
  bool contents = file_->writes(OwnUnmatched) || file_->writes(OwnText) || file_->writes(OwnHex);
  if (r.fields == nullptr) {
    for (size_t i = 0; i < file_->chosen.size(); ++i) csv_.cell("");
    if (contents && r.layout == BodyLayout::Text) csv_.cell(page_, r.body);
    if (contents && r.layout != BodyLayout::Text) csv_.cell(hexOf(r.body));
    return;
  }
  for (size_t c : file_->chosen) {
    const auto& cell = r.fields->cells[c];
    csv_.cell(page_, cell.value_or(std::span<const uint8_t>()));
  }
  if (contents) writeStrays(*r.fields);
}

void CsvRecordWriter::writeStrays(const BoundRecord& fields) {
  for (const StrayCells::Cell& cell : strays_.place(fields))
    csv_.cell(page_, cell.value_or(std::span<const uint8_t>()));
}

}  // namespace fv
