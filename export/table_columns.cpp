/*
 * Builds a table's column list in the order in which walkCells() hands out the cells, so a change
 * to either order must be made in both.
 */
#include "export/table_columns.h"

namespace fv {

std::vector<TableColumn> tableColumns(const ExportedFile& file, CodePage page) {
  std::vector<TableColumn> columns;
  for (unsigned c = OwnFile; c <= OwnFound; ++c)
    if (file.writes(static_cast<OwnColumn>(c))) columns.push_back({std::string(OWN_COLUMNS[c])});
  for (size_t c : file.chosen) {
    // The chosen entry indexes the file's columns, and that column's field in turn indexes the
    // form's fields.
    const Column& column = file.columns[c];
    columns.push_back(
        {decodeText(page, bytesOf(column.name)), file.form->fields[column.field].width});
  }
  if (file.writes(OwnUnmatched))
    for (const StrayColumn& stray : file.strays) columns.push_back({stray.name});
  if (file.writes(OwnText)) columns.push_back({std::string(OWN_COLUMNS[OwnText])});
  if (file.writes(OwnHex)) columns.push_back({std::string(OWN_COLUMNS[OwnHex])});
  return columns;
}

}  // namespace fv
