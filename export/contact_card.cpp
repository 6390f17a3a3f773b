/*
 * Writes the records of the built-in address form as contact card lines. The constructor builds a
 * table from field id to column, and the write methods fetch each value through cell, which is
 * empty when there is none. Name, phones, address and note follow in that fixed order, each line
 * opened with begin and closed with end. Between them text puts in the file's bytes with their
 * code page, while raw puts in the separators as they stand. splitName serves both writeName and
 * structuredName, which builds N's value as one string.
 */
#include "export/contact_card.h"

#include <algorithm>
#include <cctype>

#include "common/format/builtin_templates.h"
#include "export/record_text.h"

namespace fv {
namespace {

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // The test above has ruled out text of blanks only, so a last character is found. In " ab " the
  // first is 1 and the last 2, which takes two characters.
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// Calls take with each word of the text, the words parted by blanks.
template <typename Take>
void forEachWord(std::string_view text, Take take) {
  // A run of blanks parts words like a single one, and text without a word makes no call. Behind
  // the last word find gives npos, which min brings down to the text's end.
  for (size_t at = 0; (at = text.find_first_not_of(' ', at)) != std::string_view::npos;) {
    size_t end = std::min(text.find(' ', at), text.size());
    take(text.substr(at, end - at));
    at = end;
  }
}

// The street's lines as ADR and LABEL give them, each break escaped: a
// break that ends the text begins no line.
std::string_view withoutFinalBreak(std::string_view text) {
  // CR LF is tested first, since the test for a lone LF would match it too and leave the CR. At
  // most one break goes, so an empty line before it stays.
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\r') || text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool sameLetters(std::string_view a, std::string_view b) {
  // Both ends are given, so a mere prefix does not match. The casts keep bytes above 127 from
  // reaching tolower as negative numbers, which it does not allow.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// TYPE from the phone's choice: Home, Office, Data, Other; any other
// value, and none, is a voice number.
std::string_view phoneType(std::string_view choice, VcardVersion version) {
  bool v3 = version == VcardVersion::V3;
  std::string_view label = trimmed(choice);
  // The labels are taken by their place in phoneTypeItems, so reordering that list would change
  // the types written.
  if (sameLetters(label, phoneTypeItems[0].label)) return v3 ? "TEL;TYPE=HOME" : "TEL;TYPE=home";
  if (sameLetters(label, phoneTypeItems[1].label)) return v3 ? "TEL;TYPE=WORK" : "TEL;TYPE=work";
  if (sameLetters(label, phoneTypeItems[2].label)) return v3 ? "TEL;TYPE=MODEM" : "TEL;TYPE=x-data";
  return v3 ? "TEL;TYPE=VOICE" : "TEL;TYPE=voice";
}

std::string escaped(std::string_view text) {
  std::string out;
  appendEscaped(text, out);
  return out;
}

}  // namespace

// The parts are views into the caller's text, which must outlive them. "Anna Maria Smith" and
// "Smith, Anna Maria" both give Smith, Anna and Maria. A single word becomes the family name and
// leaves the others empty.
NameParts splitName(std::string_view person) {
  NameParts parts;
  std::string_view rest;
  size_t comma = person.find(',');
  if (comma != std::string_view::npos) {
    parts.family = trimmed(person.substr(0, comma));
    rest = trimmed(person.substr(comma + 1));
  } else {
    rest = trimmed(person);
    size_t blank = rest.rfind(' ');
    parts.family = rest.substr(blank == std::string_view::npos ? 0 : blank + 1);
    rest = blank == std::string_view::npos ? std::string_view() : trimmed(rest.substr(0, blank));
  }
  size_t blank = rest.find(' ');
  parts.given = rest.substr(0, blank);
  if (blank != std::string_view::npos) parts.further = trimmed(rest.substr(blank));
  return parts;
}

std::string structuredName(std::string_view person) {
  NameParts parts = splitName(person);
  std::string further;
  forEachWord(parts.further, [&](std::string_view word) {
    if (!further.empty()) further += ' ';
    further += word;
  });
  // The semicolons that part N are added after the escaping, so they stay separators. The last two
  // parts, prefixes and suffixes, are left empty.
  return escaped(parts.family) + ";" + escaped(parts.given) + ";" + escaped(further) + ";;";
}

bool isAddressForm(const Form& form) {
  const TemplateLayout& layout = addressTemplate.layout;
  // The counts are compared first, which keeps the loop below inside fieldsRef.
  if (!form.builtIn || form.fields.size() != static_cast<size_t>(layout.fieldCount)) return false;
  for (size_t i = 0; i < form.fields.size(); ++i)
    if (form.fields[i].id != layout.fieldsRef[i].fieldId ||
        form.fields[i].kind != layout.fieldsRef[i].fieldKind)
      return false;
  return true;
}

AddressCardMapper::AddressCardMapper(const Form& form, const std::vector<Column>& columns,
                                     CodePage page, VcardVersion version)
    : page_(page), version_(version) {
  for (size_t c = 0; c < columns.size(); ++c) {
    size_t id = static_cast<size_t>(form.fields[columns[c].field].id);
    // Ids without a column keep -1: columns for ids 1 and 4 make five entries, with -1 at 0, 2 and
    // 3. If two columns show one field, the later one counts.
    if (columnById_.size() <= id) columnById_.resize(id + 1, -1);
    columnById_[id] = static_cast<int>(c);
  }
}

// The field's value as the file's bytes; empty when the record has none.
std::string_view AddressCardMapper::cell(const BoundRecord& record, int16_t fieldId) const {
  size_t id = static_cast<size_t>(fieldId);
  // A negative id turns into a huge size_t and fails the range test as well.
  if (id >= columnById_.size() || columnById_[id] < 0) return {};
  const auto& value = record.cells[static_cast<size_t>(columnById_[id])];
  if (!value) return {};
  return {reinterpret_cast<const char*>(value->data()), value->size()};
}

void AddressCardMapper::text(ContentLines& lines, std::string_view bytes) const {
  lines.text(page_, bytesOf(bytes));
}

void AddressCardMapper::write(const BoundRecord& record, ContentLines& lines) const {
  writeName(record, lines);
  for (const addressField::Phone& phone : addressField::PHONES) writePhone(record, phone, lines);
  writeAddress(record, lines);
  writeNote(record, lines);
}

void AddressCardMapper::writeName(const BoundRecord& record, ContentLines& lines) const {
  std::string_view person = cell(record, addressField::PERSON);
  std::string_view company = cell(record, addressField::COMPANY);
  // A card must have FN, so this line is written for every record.
  lines.begin("FN");
  text(lines, person.empty() ? company : person);
  lines.end();
  NameParts parts = splitName(person);
  lines.begin("N");
  text(lines, parts.family);
  lines.raw(";");
  text(lines, parts.given);
  lines.raw(";");
  bool first = true;
  forEachWord(parts.further, [&](std::string_view word) {
    if (!first) lines.raw(" ");
    first = false;
    text(lines, word);
  });
  lines.raw(";;");
  lines.end();
  if (company.empty()) return;
  lines.begin("ORG");
  text(lines, company);
  lines.end();
}

void AddressCardMapper::writeAddress(const BoundRecord& record, ContentLines& lines) const {
  std::string_view street = cell(record, addressField::ADDRESS);
  std::string_view cityState = cell(record, addressField::CITY_STATE);
  std::string_view zip = cell(record, addressField::ZIP);
  if (street.empty() && cityState.empty() && zip.empty()) return;
  std::string_view streetLines = withoutFinalBreak(street);
  // Only the last comma parts off the region: "Washington, D.C., DC" gives "Washington, D.C." and
  // "DC". Without a comma the npos makes all of it the city.
  size_t comma = cityState.rfind(',');
  std::string_view city = cityState.substr(0, comma);
  std::string_view region = comma == std::string_view::npos ? std::string_view() : cityState.substr(comma + 1);
  lines.begin("ADR");
  // ADR has seven parts. The post office box and the extended address before the street stay
  // empty, as does the country behind the last semicolon.
  lines.raw(";;");
  text(lines, streetLines);
  lines.raw(";");
  text(lines, trimmed(city));
  lines.raw(";");
  text(lines, trimmed(region));
  lines.raw(";");
  text(lines, zip);
  lines.raw(";");
  lines.end();
  if (version_ != VcardVersion::V3) return;
  lines.begin("LABEL");
  text(lines, streetLines);
  // Backslash and n stand for a line break inside a value, written only when there is text for the
  // lines on both sides.
  if (!street.empty() && !(cityState.empty() && zip.empty())) lines.raw("\\n");
  text(lines, cityState);
  if (!cityState.empty() && !zip.empty()) lines.raw(" ");
  text(lines, zip);
  lines.end();
}

void AddressCardMapper::writePhone(const BoundRecord& record, const addressField::Phone& phone,
                                   ContentLines& lines) const {
  std::string_view area = cell(record, phone.areaCode);
  std::string_view number = cell(record, phone.number);
  std::string_view extension = cell(record, phone.extension);
  // A type alone makes no line. Area 503, number 555-0100 and extension 12 give "503 555-0100 ext.
  // 12"; the extension alone gives "ext. 12" without a leading blank.
  if (area.empty() && number.empty() && extension.empty()) return;
  lines.begin(phoneType(cell(record, phone.type), version_));
  text(lines, area);
  if (!area.empty() && !number.empty()) lines.raw(" ");
  text(lines, number);
  if (!extension.empty()) {
    lines.raw(area.empty() && number.empty() ? "ext. " : " ext. ");
    text(lines, extension);
  }
  lines.end();
}

// The comments, and below them every value that no field of the form
// takes, each on a line of its own.
void AddressCardMapper::writeNote(const BoundRecord& record, ContentLines& lines) const {
  std::string_view comments = cell(record, addressField::COMMENTS);
  if (comments.empty() && record.unmatched.empty()) return;
  lines.begin("NOTE");
  text(lines, comments);
  // Without comments the first unmatched value opens the note, so no break goes before it.
  bool first = comments.empty();
  for (const UnmatchedValue& u : record.unmatched) {
    if (!first) lines.raw("\\n");
    first = false;
    lines.raw("field ");
    lines.number(u.fieldNumber);
    lines.raw(": ");
    lines.text(page_, u.value);
  }
  lines.end();
}

}  // namespace fv
