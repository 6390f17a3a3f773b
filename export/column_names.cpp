/*
 * Gives each data field of a form a column name in two passes over the fields. The first tries the
 * field's own name and the labels on its row, and notes the labels it used; the second looks
 * farther for the fields left over and skips those labels as headings. The names are then cleaned,
 * and numbered until no two are equal with case folded. Strays are named against the finished
 * columns, so nameColumns has to run before nameStrays.
 */
#include "export/column_names.h"

#include <iterator>
#include <optional>
#include <set>

#include "export/field_binding.h"

namespace fv {
namespace {

// ASCII letters and digits, and the accented letters at 0x80 to 0xA5 of
// the old code pages.
bool hasLetterOrDigit(std::string_view text) {
  for (unsigned char c : text) {
    bool ascii = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (ascii || (c >= 0x80 && c <= 0xA5)) return true;
  }
  return false;
}

// cleanName runs twice because removing the colon can bare a blank: "Name :" becomes "Name " and
// then "Name". Only one colon goes.
std::string trimLabel(std::string_view text) {
  std::string clean = cleanName(text);
  if (!clean.empty() && clean.back() == ':') clean.pop_back();
  return cleanName(clean);
}

int spanOf(const FormField& f) {
  return f.width > 0 ? f.width : static_cast<int>(f.text.size());
}

bool isText(const FormField& f) { return f.kind == FieldKind::Text && !f.text.empty(); }

std::optional<size_t> labelAround(const Form& form, const FormField& field) {
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const FormField& t = form.fields[i];
    if (isText(t) && t.row == field.row && t.column <= field.column &&
        field.column < t.column + spanOf(t))
      return i;
  }
  return std::nullopt;
}

bool dataFieldBetween(const Form& form, int16_t row, int from, int to) {
  for (const FormField& g : form.fields)
    if (g.holdsData() && g.row == row && g.column > from && g.column < to) return true;
  return false;
}

// A label must end at or before the field's column: "City:" at column 2 ends at 7 and fits a field
// at 8. When a data field stands between, no label farther left is tried, as the same field would
// stand between there too.
std::optional<size_t> labelLeft(const Form& form, const FormField& field) {
  std::optional<size_t> nearest;
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const FormField& t = form.fields[i];
    if (!isText(t) || t.row != field.row || t.column + spanOf(t) > field.column) continue;
    if (!nearest || t.column > form.fields[*nearest].column) nearest = i;
  }
  if (nearest && dataFieldBetween(form, field.row, form.fields[*nearest].column, field.column))
    return std::nullopt;
  return nearest;
}

std::optional<size_t> heading(const Form& form, const FormField& field, const std::set<size_t>& taken) {
  // Both ranges exclude their end: a field at column 10 with width 8 ends at 18, so a heading that
  // starts at 17 still overlaps. A field without a width counts as one column.
  int end = field.column + std::max<int>(field.width, 1);
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const FormField& t = form.fields[i];
    if (isText(t) && !taken.count(i) && t.row == field.row - 1 && t.column < end &&
        field.column < t.column + spanOf(t))
      return i;
  }
  return std::nullopt;
}

std::string choices(const FormField& field) {
  std::string joined;
  for (const FormItem& item : field.items) joined += (joined.empty() ? "" : "/") + item.label;
  return joined;
}

struct Naming {
  const Form& form;
  std::set<size_t> taken;  // Text items that rules 2 and 3 named a field with
};

// Rules 1 to 3, which take a Text item for good.
std::optional<Column> nameNearby(Naming& n, size_t index) {
  const FormField& field = n.form.fields[index];
  if (hasLetterOrDigit(field.name)) return Column{index, field.name, NameSource::OwnName};
  using Finder = std::optional<size_t> (*)(const Form&, const FormField&);
  // The order of this list is the order of the rules. A label with no letter or digit, such as
  // "---", falls through to the next rule and is not taken.
  for (auto [find, source] : {std::pair<Finder, NameSource>{labelAround, NameSource::LabelAround},
                              std::pair<Finder, NameSource>{labelLeft, NameSource::LabelLeft}}) {
    std::optional<size_t> label = find(n.form, field);
    if (!label) continue;
    std::string name = trimLabel(n.form.fields[*label].text);
    if (!hasLetterOrDigit(name)) continue;
    n.taken.insert(*label);
    return Column{index, name, source};
  }
  return std::nullopt;
}

// Rules 4 to 7.
Column nameFarther(const Naming& n, size_t index) {
  const FormField& field = n.form.fields[index];
  // The heading is not marked as taken, so one can name several fields on the row below; the
  // numbering tells them apart.
  if (std::optional<size_t> above = heading(n.form, field, n.taken)) {
    std::string name = trimLabel(n.form.fields[*above].text);
    if (hasLetterOrDigit(name)) return {index, name, NameSource::Heading};
  }
  if (n.form.builtIn && field.kind == FieldKind::Input && field.items.size() == 1 &&
      hasLetterOrDigit(field.items[0].help))
    return {index, field.items[0].help, NameSource::Help};
  if (field.kind == FieldKind::Select && hasLetterOrDigit(choices(field)))
    return {index, choices(field), NameSource::Choices};
  return {index, "field " + std::to_string(field.id), NameSource::Number};
}

// ASCII letters folded, as readers that match names without regard to
// case fold them.
std::string folded(std::string_view name) {
  std::string fold(name);
  for (char& c : fold)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return fold;
}

// name, or name with the first number from `from` on that makes it one
// that no name taken has; taken then has it too.
std::string unusedName(const std::string& name, int from, std::set<std::string>& taken) {
  // Below 2 the bare name is tried first. taken holds folded names, so "NAME" collides with "Name"
  // while the caller's spelling is kept.
  std::string candidate = from < 2 ? name : name + " " + std::to_string(from);
  for (int n = std::max(from, 2); !taken.insert(folded(candidate)).second; ++n)
    candidate = name + " " + std::to_string(n);
  return candidate;
}

// Of "Name", "NAME" and "Name 2", the first and third keep their names; the second finds "name 2"
// taken and becomes "NAME 3".
void numberDuplicates(std::vector<Column>& columns) {
  std::set<std::string> taken(std::begin(OWN_COLUMNS), std::end(OWN_COLUMNS));
  // The first column of each name keeps it, before any other is numbered.
  std::vector<bool> keeps;
  for (const Column& c : columns) keeps.push_back(taken.insert(folded(c.name)).second);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (keeps[i]) continue;
    // A numbered name that another column has already is passed over.
    columns[i].name = unusedName(columns[i].name, 2, taken);
  }
}

}  // namespace

std::vector<Column> nameColumns(const Form& form) {
  Naming naming{form, {}};
  std::vector<std::optional<Column>> nearby(form.fields.size());
  // Needs a pass of its own: a heading may be looked for only when all labels that rules 2 and 3
  // use are in taken, also those of fields later in the form.
  for (size_t i = 0; i < form.fields.size(); ++i)
    if (form.fields[i].holdsData()) nearby[i] = nameNearby(naming, i);
  std::vector<Column> columns;
  for (size_t i = 0; i < form.fields.size(); ++i) {
    if (!form.fields[i].holdsData()) continue;
    columns.push_back(nearby[i] ? *nearby[i] : nameFarther(naming, i));
    // Cleaning comes before numbering, since names that differ only in blanks or control bytes can
    // become equal here.
    columns.back().name = cleanName(columns.back().name);
  }
  numberDuplicates(columns);
  return columns;
}

void nameStrays(const std::vector<Column>& columns, std::vector<StrayColumn>& strays) {
  std::set<std::string> taken(std::begin(OWN_COLUMNS), std::end(OWN_COLUMNS));
  for (const Column& c : columns) taken.insert(folded(c.name));
  for (StrayColumn& s : strays)
    s.name = unusedName("field " + std::to_string(s.fieldNumber), s.occurrence, taken);
}

std::string cleanName(std::string_view name) {
  std::string clean;
  for (char c : name) {
    // The cast matters where char is signed: bytes from 0x80 on would otherwise count as control
    // characters.
    bool blank = c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    if (!blank) {
      clean += c;
    } else if (!clean.empty() && clean.back() != ' ') {
      clean += ' ';
    }
  }
  if (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

const char* nameSourceText(NameSource source) {
  switch (source) {
    case NameSource::OwnName: return "name";
    case NameSource::LabelAround: return "label around";
    case NameSource::LabelLeft: return "label";
    case NameSource::Heading: return "heading";
    case NameSource::Help: return "help";
    case NameSource::Choices: return "choices";
    case NameSource::Number: return "number";
  }
  return "number";
}

}  // namespace fv
