#include "export/csv_record_writer.h"

#include "export/record_text.h"

namespace fv {

std::vector<std::string> CsvRecordWriter::headerFor(const ExportedFile& file) const {
  std::vector<std::string> names{"file", "ordinal", "offset", "id", "kind", "stamp", "stamp_words"};
  if (file.salvaged) names.push_back("found");
  for (size_t c : file.chosen) names.push_back(decodeText(page_, bytesOf(file.columns[c].name)));
  switch (file.layout) {
    case BodyLayout::FieldValues: names.push_back("unmatched"); break;
    case BodyLayout::Text: names.push_back("text"); break;
    case BodyLayout::Raw: names.push_back("hex"); break;
  }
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
  return true;
}

bool CsvRecordWriter::record(const ExportedRecord& r) {
  csv_.cell(file_->name);
  csv_.cell(std::to_string(r.ordinal));
  csv_.cell(std::to_string(r.offset));
  csv_.cell(std::to_string(r.id));
  csv_.cell(kindName(r.kind));
  csv_.cell(r.stamp ? r.stamp->text() : "");
  csv_.cell(r.stamp ? "" : stampWords(r.date, r.time));
  if (r.salvage) csv_.cell(r.salvage->found == FoundBy::Walk ? "walk" : "scan");
  writeContents(r);
  csv_.endRow();
  return !sink_.failed();
}

void CsvRecordWriter::writeContents(const ExportedRecord& r) {
  if (r.fields == nullptr) {
    for (size_t i = 0; i < file_->chosen.size(); ++i) csv_.cell("");
    csv_.cell(r.layout == BodyLayout::Text ? decodeText(page_, r.body) : hexOf(r.body));
    return;
  }
  for (size_t c : file_->chosen) {
    const auto& cell = r.fields->cells[c];
    scratch_.clear();
    if (cell) appendUtf8(page_, *cell, scratch_);
    csv_.cell(scratch_);
  }
  std::string unmatched;
  for (const UnmatchedValue& u : r.fields->unmatched) {
    if (!unmatched.empty()) unmatched += '\n';
    unmatched += std::to_string(u.fieldNumber) + "=" + decodeText(page_, u.value);
  }
  csv_.cell(unmatched);
}

}  // namespace fv
