// A contact as the vCard writer puts it out: its properties, each a name
// with its parameters and a value already escaped, in the order written.
// The built-in address form has a mapping of its own, by field id:
//   Person (1)      FN as written, and N: "Last, First Middle" split at the
//                   first comma, otherwise the last word is the family name
//   Company (2)     ORG; also FN when Person is empty
//   Address (3), City,St (4), ZIP (5)
//                   ADR: the address lines as the street, City,St split at
//                   its last comma into locality and region; in 3.0 also
//                   LABEL, the lines as written
//   the three phones (7-10, 23-26, 27-30)
//                   TEL, TYPE from the choice (Home, Office, Data, Other),
//                   "area-code number" and " ext. N"
//   Comments (11)   NOTE, followed by a line "Label: value" for every other
//                   value the record holds
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/format/builtin_templates.h"
#include "export/code_page.h"
#include "export/field_binding.h"
#include "export/form.h"
#include "export/text_lines.h"
#include "export/vcard_version.h"

namespace fv {

struct CardProperty {
  std::string name;   // with its parameters: "TEL;TYPE=WORK"
  std::string value;  // escaped
};

// The parts of a person's name: "Last, First Middle" split at the first
// comma, otherwise the last word is the family name and the first the
// given one. The splits are at ASCII commas and blanks, so the text may be
// UTF-8 or the file's 8-bit bytes.
struct NameParts {
  std::string_view family;
  std::string_view given;
  // The further names as written, with the blanks between them: N parts
  // them by one blank each.
  std::string_view further;
};
NameParts splitName(std::string_view person);

// N's value of a UTF-8 name, escaped.
std::string structuredName(std::string_view person);

// True for the built-in address form, read from a file's template or taken
// for a database of the old type.
bool isAddressForm(const Form& form);

// Writes the properties of one record.
class CardMapper {
 public:
  virtual ~CardMapper() = default;
  virtual void write(const BoundRecord& record, ContentLines& lines) const = 0;
};

class AddressCardMapper final : public CardMapper {
 public:
  AddressCardMapper(const Form& form, const std::vector<Column>& columns, CodePage page,
                    VcardVersion version);
  void write(const BoundRecord& record, ContentLines& lines) const override;

 private:
  std::string_view cell(const BoundRecord& record, int16_t fieldId) const;
  void text(ContentLines& lines, std::string_view bytes) const;
  void writeName(const BoundRecord& record, ContentLines& lines) const;
  void writeAddress(const BoundRecord& record, ContentLines& lines) const;
  void writePhone(const BoundRecord& record, const addressField::Phone& phone,
                  ContentLines& lines) const;
  void writeNote(const BoundRecord& record, ContentLines& lines) const;

  std::vector<int> columnById_;  // -1 where the form has no such field
  CodePage page_;
  VcardVersion version_;
};

}  // namespace fv
