// How the columns of a form of the user's own become the properties of a
// vCard: a map file of lines "PROPERTY = column[, column]" ('#' begins a
// comment), or, without one, a map made from the columns' names.
//   FN, ORG, TITLE, TEL, EMAIL, URL: the columns' values joined by a space
//   N:   one column split as the address form's Person is; several fill the
//        family, given, further names, prefix and suffix in turn
//   ADR: the columns fill street, locality, region, postal code and country
//        in turn; an empty item leaves its part empty
//   NOTE: a line "Column: value" for each
// A property may carry parameters ("TEL;TYPE=WORK"). Every value that no
// line of the map takes goes into the NOTE as "Column: value", so that
// nothing of the record is lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/platform.h"
#include "export/code_page.h"
#include "export/column_names.h"
#include "export/contact_card.h"
#include "export/field_binding.h"

namespace fv {

// A map as its file gives it, the columns by name.
struct MapLine {
  std::string property;  // with its parameters, as written
  std::vector<std::string> columns;  // an empty name leaves a part empty
};

// The lines of a map file; false with what is wrong, and on which line,
// for a line that is no "PROPERTY = column" or names no known property.
bool parseContactMap(std::string_view text, std::vector<MapLine>& lines, std::string& error);

// The map file at path, read through the platform and parsed; false with
// what went wrong.
bool loadContactMap(Platform& sys, const std::string& path, std::vector<MapLine>& lines,
                    std::string& error);

// The map made from the names of the columns (name, company, address,
// street, city, zip, phone, fax, e-mail, note, in any case), decoded as
// the file's text is.
std::vector<MapLine> automaticMap(const std::vector<Column>& columns, CodePage page);

// The map as a file that --map takes back.
std::string mapFileText(const std::vector<MapLine>& lines, const std::vector<Column>& columns,
                        CodePage page);

class MappedCardMapper final : public CardMapper {
 public:
  // False, with the reason, when a line names a column the form lacks.
  bool bind(const std::vector<MapLine>& lines, const std::vector<Column>& columns, CodePage page,
            std::string& reason);
  void write(const BoundRecord& record, ContentLines& lines) const override;

 private:
  void map(const BoundRecord& record, std::vector<CardProperty>& card) const;
  struct Bound {
    std::string property;
    std::string name;  // the property's name without parameters
    std::vector<int> columns;  // -1 for an empty part
  };

  std::string value(const BoundRecord& record, int column) const;
  std::string valueOf(const BoundRecord& record, const Bound& line) const;
  std::string rawValue(const BoundRecord& record, const Bound& line) const;
  std::string note(const BoundRecord& record, const std::vector<int>& columns) const;
  static std::string joinedValues(const std::vector<std::string>& parts);

  std::vector<Bound> lines_;
  std::vector<std::string> names_;  // of the columns, decoded
  std::vector<bool> taken_;         // by column: some line of the map takes it
  CodePage page_ = CodePage::Cp437;
};

}  // namespace fv
