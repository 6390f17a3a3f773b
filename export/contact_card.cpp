#include "export/contact_card.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "common/format/builtin_templates.h"
#include "export/record_text.h"
#include "export/text_lines.h"

namespace fv {
namespace {

constexpr int16_t PERSON = 1;
constexpr int16_t COMPANY = 2;
constexpr int16_t ADDRESS = 3;
constexpr int16_t CITY_STATE = 4;
constexpr int16_t ZIP = 5;
constexpr int16_t COMMENTS = 11;
// Each phone slot: its choice, area code, number and extension.
constexpr int16_t PHONES[3][4] = {{7, 8, 9, 10}, {23, 24, 25, 26}, {27, 28, 29, 30}};

std::string escaped(std::string_view text) {
  std::string out;
  appendEscaped(text, out);
  return out;
}

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t at = 0; (at = text.find_first_not_of(' ', at)) != std::string_view::npos;) {
    size_t end = std::min(text.find(' ', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

std::string joined(std::span<const std::string_view> parts, std::string_view between) {
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += between;
    out += part;
  }
  return out;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = std::min(text.find_first_of("\r\n"), text.size());
    out.push_back(text.substr(0, end));
    if (text.substr(end).starts_with("\r\n")) ++end;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return out;
}

bool sameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// TYPE from the phone's choice: Home, Office, Data, Other; any other
// value, and none, is a voice number.
std::string phoneType(std::string_view choice, VcardVersion version) {
  bool v3 = version == VcardVersion::V3;
  std::string_view label = trimmed(choice);
  if (sameLetters(label, phoneTypeItems[0].label)) return v3 ? "HOME" : "home";
  if (sameLetters(label, phoneTypeItems[1].label)) return v3 ? "WORK" : "work";
  if (sameLetters(label, phoneTypeItems[2].label)) return v3 ? "MODEM" : "x-data";
  return v3 ? "VOICE" : "voice";
}

}  // namespace

std::string structuredName(std::string_view person) {
  std::string_view family;
  std::vector<std::string_view> rest;
  size_t comma = person.find(',');
  if (comma != std::string_view::npos) {
    family = trimmed(person.substr(0, comma));
    rest = words(person.substr(comma + 1));
  } else {
    rest = words(person);
    if (!rest.empty()) {
      family = rest.back();
      rest.pop_back();
    }
  }
  std::string given = rest.empty() ? std::string() : std::string(rest.front());
  std::span<const std::string_view> further(rest);
  if (!further.empty()) further = further.subspan(1);
  return escaped(family) + ";" + escaped(given) + ";" + escaped(joined(further, " ")) + ";;";
}

bool isAddressForm(const Form& form) {
  const TemplateLayout& layout = addressTemplate.layout;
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
    if (columnById_.size() <= id) columnById_.resize(id + 1, -1);
    columnById_[id] = static_cast<int>(c);
  }
}

std::string AddressCardMapper::text(const BoundRecord& record, int16_t fieldId) const {
  size_t id = static_cast<size_t>(fieldId);
  if (id >= columnById_.size() || columnById_[id] < 0) return {};
  const auto& cell = record.cells[static_cast<size_t>(columnById_[id])];
  return cell ? decodeText(page_, *cell) : std::string();
}

void AddressCardMapper::map(const BoundRecord& record, std::vector<CardProperty>& card) const {
  card.clear();
  addName(record, card);
  for (const auto& ids : PHONES) addPhone(record, ids, card);
  addAddress(record, card);
  addNote(record, card);
}

void AddressCardMapper::addName(const BoundRecord& record, std::vector<CardProperty>& card) const {
  std::string person = text(record, PERSON);
  std::string company = text(record, COMPANY);
  card.push_back({"FN", escaped(person.empty() ? company : person)});
  card.push_back({"N", structuredName(person)});
  if (!company.empty()) card.push_back({"ORG", escaped(company)});
}

void AddressCardMapper::addAddress(const BoundRecord& record, std::vector<CardProperty>& card) const {
  std::string street = text(record, ADDRESS);
  std::string cityState = text(record, CITY_STATE);
  std::string zip = text(record, ZIP);
  if (street.empty() && cityState.empty() && zip.empty()) return;
  std::vector<std::string_view> streetLines = lines(street);
  size_t comma = cityState.rfind(',');
  std::string_view city = comma == std::string::npos ? std::string_view(cityState)
                                                     : std::string_view(cityState).substr(0, comma);
  std::string_view region =
      comma == std::string::npos ? std::string_view() : std::string_view(cityState).substr(comma + 1);
  card.push_back({"ADR", ";;" + escaped(joined(streetLines, "\n")) + ";" + escaped(trimmed(city)) +
                             ";" + escaped(trimmed(region)) + ";" + escaped(zip) + ";"});
  if (version_ != VcardVersion::V3) return;
  std::string lastLine = cityState;
  if (!cityState.empty() && !zip.empty()) lastLine += ' ';
  lastLine += zip;
  if (!lastLine.empty()) streetLines.push_back(lastLine);
  card.push_back({"LABEL", escaped(joined(streetLines, "\n"))});
}

void AddressCardMapper::addPhone(const BoundRecord& record, const int16_t (&ids)[4],
                                 std::vector<CardProperty>& card) const {
  std::string area = text(record, ids[1]);
  std::string number = text(record, ids[2]);
  std::string extension = text(record, ids[3]);
  if (area.empty() && number.empty() && extension.empty()) return;
  std::string value = area;
  if (!area.empty() && !number.empty()) value += ' ';
  value += number;
  if (!extension.empty()) value += (value.empty() ? "ext. " : " ext. ") + extension;
  card.push_back({"TEL;TYPE=" + phoneType(text(record, ids[0]), version_), escaped(value)});
}

// The comments, and below them every value that no field of the form
// takes, each on a line of its own.
void AddressCardMapper::addNote(const BoundRecord& record, std::vector<CardProperty>& card) const {
  std::string note = text(record, COMMENTS);
  for (const UnmatchedValue& u : record.unmatched) {
    if (!note.empty()) note += '\n';
    note += "field " + std::to_string(u.fieldNumber) + ": " + decodeText(page_, u.value);
  }
  if (!note.empty()) card.push_back({"NOTE", escaped(note)});
}

}  // namespace fv
