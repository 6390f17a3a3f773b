// The columns of the table formats (CSV, the workbook) and the walk of a
// record's cells through them: the record's own columns first (file,
// ordinal, offset, id, kind, stamp, stamp_words, found), then the form's
// chosen columns in form order, then a "field N" column for each value a
// record can hold that no field takes, or one "text" or "hex" column for
// the databases without fields. The walk hands each cell to the writer as
// it stands (UTF-8 text, the file's 8-bit bytes, or a number), so that no
// cell is put together in a string of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/code_page.h"
#include "export/exported_record.h"
#include "export/record_text.h"
#include "export/stray_cells.h"

namespace fv {

struct TableColumn {
  std::string name;  // UTF-8
  int width = 0;     // the form field's width in characters; 0 for the others
};

std::vector<TableColumn> tableColumns(const ExportedFile& file, CodePage page);

// Hands the record's cells, one call for each of the file's columns, to
// out: out.cell(std::string_view) for UTF-8 text, out.cell(page, bytes)
// for the file's text, out.number(value). A salvaged record alone has a
// "found" cell, as only a salvaged file has that column.
template <class Cells>
void walkCells(const ExportedFile& f, const ExportedRecord& r, CodePage page, StrayCells& strays,
               Cells& out) {
  if (f.writes(OwnFile)) out.cell(std::string_view(f.name));
  if (f.writes(OwnOrdinal)) out.number(r.ordinal);
  if (f.writes(OwnOffset)) out.number(r.offset);
  if (f.writes(OwnId)) out.number(r.id);
  if (f.writes(OwnKind)) out.cell(KindName(r.kind).text());
  if (f.writes(OwnStamp)) out.cell(r.stamp ? r.stamp->text() : std::string_view());
  if (f.writes(OwnStampWords) && r.stamp) out.cell(std::string_view());
  if (f.writes(OwnStampWords) && !r.stamp) out.cell(std::string_view(stampWords(r.date, r.time)));
  if (f.writes(OwnFound) && r.salvage)
    out.cell(std::string_view(r.salvage->found == FoundBy::Walk ? "walk" : "scan"));
  bool contents = f.writes(OwnUnmatched) || f.writes(OwnText) || f.writes(OwnHex);
  if (r.fields == nullptr) {
    for (size_t i = 0; i < f.chosen.size(); ++i) out.cell(std::string_view());
    if (contents && r.layout == BodyLayout::Text) out.cell(page, r.body);
    if (contents && r.layout != BodyLayout::Text) out.cell(std::string_view(hexOf(r.body)));
    return;
  }
  for (size_t c : f.chosen)
    out.cell(page, r.fields->cells[c].value_or(std::span<const uint8_t>()));
  if (!contents) return;
  for (const StrayCells::Cell& cell : strays.place(*r.fields))
    out.cell(page, cell.value_or(std::span<const uint8_t>()));
}

}  // namespace fv
