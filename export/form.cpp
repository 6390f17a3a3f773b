/*
 * Makes the exporter's Form from a parsed template or a built-in layout, field by field in the
 * source's order, Text items included. The texts are copied into the Form's own strings, so it
 * does not lean on the source's buffers afterwards.
 */
#include "export/form.h"

namespace fv {
namespace {

// A std::string must not be made from a null pointer, so a missing text becomes empty.
std::string textOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

std::string textOf(std::string_view text) {
  return text.data() != nullptr ? std::string(text) : std::string();
}

}  // namespace

Form formFromParsed(const ParsedTemplate& parsed) {
  Form form;
  for (const ParsedField& p : parsed.fields) {
    // Filled by position, so the order must follow FormField's members.
    FormField f{p.fieldKind, p.fieldId, p.keyFlags, p.row, p.column, p.width, p.height,
                textOf(p.text), textOf(p.name), {}};
    for (int16_t i = 0; p.items != nullptr && i < p.itemCount; ++i)
      f.items.push_back({textOf(p.items[i].label), textOf(p.items[i].help)});
    form.fields.push_back(std::move(f));
  }
  return form;
}

Form formFromLayout(const TemplateLayout& layout) {
  Form form;
  form.builtIn = true;
  for (int16_t n = 0; n < layout.fieldCount; ++n) {
    const FieldDesc& d = layout.fieldsRef[n];
    FormField f{d.fieldKind, d.fieldId, d.keyFlags, d.row, d.column, d.width, d.height,
                textOf(d.textRef), textOf(d.nameRef), {}};
    // A Text item's count of 1 stands for no items.
    for (int16_t i = 0; d.fieldKind != FieldKind::Text && d.itemsRef != nullptr && i < d.itemCount; ++i)
      f.items.push_back({textOf(d.itemsRef[i].label), textOf(d.itemsRef[i].help)});
    form.fields.push_back(std::move(f));
  }
  return form;
}

}  // namespace fv
