/*
 * Flattens a record into a row of UTF-8 strings that lines up with the column list returned for
 * its file. beginFile() must run first: it keeps a pointer to the file, which has to stay alive
 * while its records are read, and readies the stray columns. The row is then built left to right
 * from a pool of strings that next() hands out, so a cell left out or added in one place shifts
 * those behind it.
 */
#include "export/record_cells.h"

#include "export/record_text.h"

namespace fv {

std::vector<TableColumn> RecordCells::beginFile(const ExportedFile& file) {
  std::vector<TableColumn> columns;
  for (unsigned c = OwnFile; c <= OwnFound; ++c)
    if (file.writes(static_cast<OwnColumn>(c))) columns.push_back({std::string(OWN_COLUMNS[c])});
  for (size_t c : file.chosen) {
    const Column& column = file.columns[c];
    columns.push_back({decodeText(page_, bytesOf(column.name)), file.form->fields[column.field].width});
  }
  if (file.writes(OwnUnmatched))
    for (const StrayColumn& stray : file.strays) columns.push_back({stray.name});
  if (file.writes(OwnText)) columns.push_back({std::string(OWN_COLUMNS[OwnText])});
  if (file.writes(OwnHex)) columns.push_back({std::string(OWN_COLUMNS[OwnHex])});
  file_ = &file;
  strays_.beginFile(file.strays);
  return columns;
}

std::span<const std::string> RecordCells::cells(const ExportedRecord& r) {
  const ExportedFile& f = *file_;
  // Resets the count but not the pool, so the strings behind the span given for the previous
  // record are overwritten.
  used_ = 0;
  if (f.writes(OwnFile)) next() = f.name;
  if (f.writes(OwnOrdinal)) next() = std::to_string(r.ordinal);
  if (f.writes(OwnOffset)) next() = std::to_string(r.offset);
  if (f.writes(OwnId)) next() = std::to_string(r.id);
  if (f.writes(OwnKind)) next() = KindName(r.kind).text();
  if (f.writes(OwnStamp)) next() = r.stamp ? r.stamp->text() : "";
  if (f.writes(OwnStampWords)) next() = r.stamp ? "" : stampWords(r.date, r.time);
  if (f.writes(OwnFound) && r.salvage) next() = r.salvage->found == FoundBy::Walk ? "walk" : "scan";
  addContents(r);
  return {cells_.data(), used_};
}

std::string& RecordCells::next() {
  // The pool may move when it grows, so a reference from next() holds only until the following
  // call.
  if (used_ == cells_.size()) cells_.emplace_back();
  std::string& cell = cells_[used_++];
  cell.clear();
  return cell;
}

void RecordCells::addContents(const ExportedRecord& r) {
  bool contents = file_->writes(OwnUnmatched) || file_->writes(OwnText) || file_->writes(OwnHex);
  if (r.fields == nullptr) {
    // Empty cells hold the chosen columns' places, or the body would land under the first of them.
    for (size_t i = 0; i < file_->chosen.size(); ++i) next();
    if (contents)
      next() = r.layout == BodyLayout::Text ? decodeText(page_, r.body) : hexOf(r.body);
    return;
  }
  for (size_t c : file_->chosen) {
    std::string& cell = next();
    if (const auto& value = r.fields->cells[c]) appendUtf8(page_, *value, cell);
  }
  if (contents) addStrays(*r.fields);
}

void RecordCells::addStrays(const BoundRecord& fields) {
  for (const StrayCells::Cell& value : strays_.place(fields)) {
    std::string& cell = next();
    if (value) appendUtf8(page_, *value, cell);
  }
}

}  // namespace fv
