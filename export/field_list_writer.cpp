/*
 * Lists a file's chosen columns as the file begins, one tab-separated line or one JSON object for
 * each; records add no output. cellsOf() makes the cells for both forms, so the cells, NAMES and
 * JSON_NAMES must keep the same order and length. The header line goes out once for the writer,
 * before the first file's columns.
 */
#include "export/field_list_writer.h"

#include <iterator>
#include <string>
#include <vector>

#include "export/json_writer.h"
#include "export/record_text.h"

namespace fv {
namespace {

const char* kindText(FieldKind kind) {
  switch (kind) {
    case FieldKind::Input: return "entry";
    case FieldKind::Select: return "choice";
    case FieldKind::Text: return "text";
  }
  return "text";
}

// The cells of one line of the listing, in the header's order.
std::vector<std::string> cellsOf(const ExportedFile& file, const Column& column, CodePage page) {
  // Needs a form, and a column.field that is an index into its fields.
  const FormField& f = file.form->fields[column.field];
  std::string choices;
  // Labels are joined as the file's bytes and decoded in one go below: a choice with the items Yes
  // and No gives Yes/No, a field of another kind an empty cell.
  for (const FormItem& item : f.items)
    if (f.kind == FieldKind::Select) choices += (choices.empty() ? "" : "/") + item.label;
  return {file.name,
          decodeText(page, bytesOf(column.name)),
          nameSourceText(column.source),
          std::to_string(f.id),
          std::to_string(f.row) + ":" + std::to_string(f.column),
          std::to_string(f.width) + " x " + std::to_string(f.height),
          f.isKey() ? "key" : "",
          kindText(f.kind),
          decodeText(page, bytesOf(choices))};
}

constexpr const char* NAMES[] = {"file", "column", "name from", "id", "row:column",
                                 "width x height", "key", "kind", "choices"};
constexpr const char* JSON_NAMES[] = {"file", "column", "name_from", "id", "position",
                                      "size", "key", "kind", "choices"};

void writeEscaped(OutputSink& sink, std::string_view cell) {
  for (char c : cell) {
    switch (c) {
      case '\t': sink.write("\\t"); break;
      case '\n': sink.write("\\n"); break;
      case '\r': sink.write("\\r"); break;
      // Doubling the backslash keeps a cell that really holds a backslash and a t apart from an
      // escaped TAB.
      case '\\': sink.write("\\\\"); break;
      default: sink.write(c);
    }
  }
}

void writeLine(OutputSink& sink, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) sink.write('\t');
    writeEscaped(sink, cells[i]);
  }
  sink.write('\n');
}

void writeObject(OutputSink& sink, const std::vector<std::string>& cells) {
  JsonWriter json(sink);
  json.beginObject();
  for (size_t i = 0; i < cells.size(); ++i) {
    json.key(JSON_NAMES[i]);
    json.string(cells[i]);
  }
  json.endObject();
  sink.write('\n');
}

}  // namespace

bool FieldListWriter::beginFile(const ExportedFile& file, std::string&) {
  if (!headerWritten_ && !json_) writeLine(sink_, {std::begin(NAMES), std::end(NAMES)});
  headerWritten_ = true;
  for (size_t c : file.chosen) {
    std::vector<std::string> cells = cellsOf(file, file.columns[c], page_);
    if (json_) {
      writeObject(sink_, cells);
    } else {
      writeLine(sink_, cells);
    }
  }
  // A failed sink is not reported here but by record().
  return true;
}

}  // namespace fv
