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
// A control character in a name becomes a space, a run of spaces one, and
// the name is trimmed. A name that an earlier column or one of the
// record's own columns has already, letter case aside, gets " 2", " 3" in
// form order: every reader keeps every column under its name. Names are
// the file's 8-bit bytes, decoded only when written out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/form.h"

namespace fv {

enum class NameSource { OwnName, LabelAround, LabelLeft, Heading, Help, Choices, Number };

struct Column {
  size_t field = 0;  // index into Form::fields
  std::string name;
  NameSource source = NameSource::Number;
};

// The columns every exported record has besides the form's, as CSV names
// them: no form column takes one of these names.
constexpr std::string_view OWN_COLUMNS[] = {"file",  "ordinal",     "offset", "id",
                                            "kind",  "stamp",       "stamp_words",
                                            "found", "unmatched",   "text",   "hex"};
// Each own column by its place in OWN_COLUMNS, a bit of a set of them.
enum OwnColumn : unsigned {
  OwnFile, OwnOrdinal, OwnOffset, OwnId, OwnKind, OwnStamp, OwnStampWords, OwnFound,
  OwnUnmatched, OwnText, OwnHex
};
constexpr unsigned ownBit(OwnColumn c) { return 1u << c; }

// One column for each field that holds data, in form order.
std::vector<Column> nameColumns(const Form& form);

const char* nameSourceText(NameSource source);

struct StrayColumn;

// Names the columns of values that no field takes: "field N", and "field
// N 2" for a record's second such value of N, numbered on where a name is
// taken, letter case aside, by a column, a stray or the record's own.
void nameStrays(const std::vector<Column>& columns, std::vector<StrayColumn>& strays);

// A name as a column shows it: control characters made spaces, runs of
// spaces made one, trimmed.
std::string cleanName(std::string_view name);

}  // namespace fv
