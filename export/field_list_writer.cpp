#include "export/field_list_writer.h"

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

}  // namespace

bool FieldListWriter::beginFile(const ExportedFile& file, std::string&) {
  if (!headerWritten_)
    sink_.write("file\tcolumn\tname from\tid\trow:column\twidth x height\tkey\tkind\tchoices\n");
  headerWritten_ = true;
  for (size_t c : file.chosen) {
    const Column& column = file.columns[c];
    const FormField& f = file.form->fields[column.field];
    std::string choices;
    for (const FormItem& item : f.items)
      if (f.kind == FieldKind::Select) choices += (choices.empty() ? "" : "/") + item.label;
    sink_.write(file.name + "\t" + decodeText(page_, bytesOf(column.name)) + "\t" +
                nameSourceText(column.source) + "\t" + std::to_string(f.id) + "\t" +
                std::to_string(f.row) + ":" + std::to_string(f.column) + "\t" +
                std::to_string(f.width) + " x " + std::to_string(f.height) + "\t" +
                (f.isKey() ? "key" : "") + "\t" + kindText(f.kind) + "\t" +
                decodeText(page_, bytesOf(choices)) + "\n");
  }
  return true;
}

}  // namespace fv
