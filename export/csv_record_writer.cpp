#include "export/csv_record_writer.h"

#include "export/record_text.h"

namespace fv {
namespace {

// Field numbers are 11 bits.
constexpr size_t FIELD_NUMBERS = 2048;

}  // namespace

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
  strayStart_.assign(FIELD_NUMBERS, -1);
  for (size_t i = file.strays.size(); i-- > 0;)
    strayStart_[file.strays[i].fieldNumber] = static_cast<int32_t>(i);
  strayCells_.assign(file.strays.size(), std::nullopt);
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

// The k-th value of number N that no field took goes to the k-th column of
// N; the first pass gave every record's values a column.
void CsvRecordWriter::writeStrays(const BoundRecord& fields) {
  for (const UnmatchedValue& u : fields.unmatched) {
    int32_t start = strayStart_[u.fieldNumber];
    for (size_t i = start < 0 ? strayCells_.size() : static_cast<size_t>(start);
         i < strayCells_.size() && file_->strays[i].fieldNumber == u.fieldNumber; ++i) {
      if (strayCells_[i]) continue;
      strayCells_[i] = u.value;
      break;
    }
  }
  for (std::optional<std::span<const uint8_t>>& cell : strayCells_) {
    csv_.cell(page_, cell.value_or(std::span<const uint8_t>()));
    cell.reset();
  }
}

}  // namespace fv
