// A database's form as the exporter uses it: the fields of a template, in
// form order, with their texts as the file's 8-bit bytes. Built from a
// Template record parsed out of the file, or from a built-in definition
// for a database of an old type that was never converted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/format/template_def.h"

namespace fv {

struct FormItem {
  std::string label;
  std::string help;
};

struct FormField {
  FieldKind kind = FieldKind::Text;
  int16_t id = 0;  // 0 for Text items and for fields without data
  uint16_t keyFlags = 0;
  int16_t row = 0;
  int16_t column = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::string text;  // of a Text item
  std::string name;  // the field's own name, when it has one
  std::vector<FormItem> items;

  bool holdsData() const { return kind != FieldKind::Text && id != 0; }
  bool isKey() const { return (keyFlags & KEY_PART_BIT) != 0; }
};

struct Form {
  std::vector<FormField> fields;
  bool builtIn = false;  // the program's own definition, not the file's
};

Form formFromParsed(const ParsedTemplate& parsed);
Form formFromLayout(const TemplateLayout& layout);

}  // namespace fv
