// The names of a form's data fields as the export's columns show them,
// found by the first of these rules that gives a name holding a letter or a
// digit:
//   1. the field's own name;
//   2. a Text item on the same row whose span holds the field's column (a
//      tick box inside its label);
//   3. the nearest Text item to its left on the same row with no other data
//      field between, trimmed of blanks and a trailing ':';
//   4. a Text item on the row above, not taken by rules 2 and 3, that
//      overlaps the field's columns (a heading);
//   5. for an entry field of a built-in form, the help of its one item;
//   6. for a choice field, its item labels joined with '/';
//   7. "field N", N its id.
// A name that an earlier column has already gets " 2", " 3" in form order.
// Names are the file's 8-bit bytes, decoded only when written out.
#pragma once

#include <string>
#include <vector>

#include "export/form.h"

namespace fv {

enum class NameSource { OwnName, LabelAround, LabelLeft, Heading, Help, Choices, Number };

struct Column {
  size_t field = 0;  // index into Form::fields
  std::string name;
  NameSource source = NameSource::Number;
};

// One column for each field that holds data, in form order.
std::vector<Column> nameColumns(const Form& form);

const char* nameSourceText(NameSource source);

}  // namespace fv
