/*
 * Builds contact cards from a form's columns by a map of lines such as "TEL;TYPE=FAX = Fax". The
 * lines are parsed from a file's text or guessed from the column names by automaticMap, and
 * mapFileText writes them out as text. bind turns the names in them into column indexes and must
 * succeed before map or write is called. For each record map then collects the properties in
 * order, and write passes them on as finished lines. Values that are still to be split or joined
 * are kept unescaped, because escaping must happen once, after the splitting.
 */
#include "export/contact_map.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "export/record_text.h"
#include "export/text_lines.h"

namespace fv {
namespace {

// In capitals, because knownProperty and bind raise a name to capitals before it is compared.
constexpr std::string_view PROPERTIES[] = {"FN", "N", "ORG", "TITLE", "TEL", "EMAIL", "URL", "ADR", "NOTE"};
constexpr size_t N_PARTS = 5;
// Street, locality, region, postal code and country.
constexpr size_t ADR_PARTS = 5;  // behind the post office box and the extended address

// The words a column's name is looked at for, in this order, and what
// each gives; an ADR part is its place among street, locality, region,
// postal code.
struct NameRule {
  std::string_view word;
  std::string_view property;
  size_t adrPart;
};
// The first word found decides, so the order matters. "Company Name" has to meet "company" before
// "name", and "E-mail Address" has to meet "e-mail" before "address", or they would become FN and
// ADR.
constexpr NameRule NAME_RULES[] = {
    {"company", "ORG", 0},  {"e-mail", "EMAIL", 0},   {"email", "EMAIL", 0},
    {"fax", "TEL;TYPE=FAX", 0}, {"phone", "TEL;TYPE=VOICE", 0}, {"zip", "ADR", 3},
    {"city", "ADR", 1},     {"street", "ADR", 0},     {"address", "ADR", 0},
    {"note", "NOTE", 0},    {"name", "FN", 0},
};

std::string_view trimmed(std::string_view text) {
  // CR is cut as well, so a map file with CR LF line ends reads like one with LF.
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view propertyName(std::string_view property) { return property.substr(0, property.find(';')); }

// Only the name before the first semicolon is checked, in either case; parameters pass as they
// are.
bool knownProperty(std::string_view property) {
  std::string upper(propertyName(property));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::find(std::begin(PROPERTIES), std::end(PROPERTIES), upper) != std::end(PROPERTIES);
}

// Empty items are kept because their place counts: ", City" gives an empty item and "City", which
// leaves an ADR's street empty. The result has at least one item, even for an empty list.
std::vector<std::string> items(std::string_view list) {
  std::vector<std::string> out;
  for (size_t start = 0;;) {
    size_t comma = list.find(',', start);
    out.emplace_back(trimmed(list.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  appendEscaped(text, out);
  return out;
}

std::string joinedParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : ";") + escaped(parts[i]);
  return out;
}

}  // namespace

// Stops at the first bad line and returns false; lines then holds those read before it.
bool parseContactMap(std::string_view text, std::vector<MapLine>& lines, std::string& error) {
  lines.clear();
  size_t number = 0;
  // The count goes up in the loop's header, so blank lines and comments skipped by continue are
  // counted too and the number in an error fits the file.
  for (size_t start = 0; start < text.size(); ++number) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.starts_with('#')) continue;
    // The blanks around the sign are required. They keep the "=" of a parameter apart from it:
    // "TEL;TYPE=WORK = Phone" splits behind WORK.
    size_t equals = line.find(" = ");
    std::string_view property = trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || property.empty()) {
      error = "line " + std::to_string(number + 1) + " is no \"PROPERTY = column[, column]\"";
      return false;
    }
    if (!knownProperty(property)) {
      error = "line " + std::to_string(number + 1) + ": unknown property '" + std::string(property) +
              "' (FN, N, ORG, TITLE, TEL, EMAIL, URL, ADR or NOTE)";
      return false;
    }
    lines.push_back({std::string(property), items(line.substr(equals + 3))});
  }
  return true;
}

// The error does not name the path, whether the opening or the parsing failed.
bool loadContactMap(Platform& sys, const std::string& path, std::vector<MapLine>& lines,
                    std::string& error) {
  OpenError openError = OpenError::None;
  std::unique_ptr<File> file = sys.openFile(path, OpenMode::ReadOnly, openError);
  if (!file) {
    error = "cannot be opened";
    return false;
  }
  std::string text;
  uint8_t block[4096];
  for (int32_t got; (got = file->read(block, sizeof block)) > 0;)
    text.append(reinterpret_cast<const char*>(block), static_cast<size_t>(got));
  return parseContactMap(text, lines, error);
}

// Columns whose names hold none of the words get no line here; map later puts their values into
// the note.
std::vector<MapLine> automaticMap(const std::vector<Column>& columns, CodePage page) {
  std::vector<MapLine> lines;
  MapLine address{"ADR", {}};
  for (const Column& column : columns) {
    std::string name = decodeText(page, bytesOf(column.name));
    std::string lower = lowered(name);
    for (const NameRule& rule : NAME_RULES) {
      if (lower.find(rule.word) == std::string::npos) continue;
      if (rule.property == "ADR") {
        // Places before this one are filled with empty names. A form with only a "Zip" column
        // gives four entries, the first three empty.
        if (address.columns.size() <= rule.adrPart) address.columns.resize(rule.adrPart + 1);
        // The first column found for a part keeps it. A later one stays unmapped and so ends up in
        // the note.
        if (address.columns[rule.adrPart].empty()) address.columns[rule.adrPart] = name;
      } else {
        lines.push_back({std::string(rule.property), {name}});
      }
      break;
    }
  }
  if (!address.columns.empty()) lines.push_back(address);
  return lines;
}

// The first line begins with "#", so parseContactMap skips it when the text is read back. An empty
// name leaves its comma standing, as in "ADR = , City".
std::string mapFileText(const std::vector<MapLine>& lines, const std::vector<Column>& columns,
                        CodePage page) {
  std::string text = "# PROPERTY = column[, column]; the columns:";
  for (const Column& column : columns) text += " \"" + decodeText(page, bytesOf(column.name)) + "\"";
  text += '\n';
  for (const MapLine& line : lines) {
    text += line.property + " =";
    for (size_t i = 0; i < line.columns.size(); ++i) text += (i == 0 ? " " : ", ") + line.columns[i];
    text += '\n';
  }
  return text;
}

// The columns must be in the order of a record's cells, as their indexes are used for both. After
// false the mapper is only partly bound and reason tells which name failed.
bool MappedCardMapper::bind(const std::vector<MapLine>& lines, const std::vector<Column>& columns,
                            CodePage page, std::string& reason) {
  page_ = page;
  names_.clear();
  for (const Column& column : columns) names_.push_back(decodeText(page, bytesOf(column.name)));
  taken_.assign(columns.size(), false);
  lines_.clear();
  for (const MapLine& line : lines) {
    Bound bound{line.property, std::string(propertyName(line.property)), {}};
    for (char& c : bound.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& wanted : line.columns) {
      // Names are compared without regard to case, and of equal names the first column is taken.
      auto found = std::find_if(names_.begin(), names_.end(),
                                [&](const std::string& name) { return lowered(name) == lowered(wanted); });
      if (!wanted.empty() && found == names_.end()) {
        reason = "the map's " + line.property + " names no column \"" + wanted + "\"; the columns are:";
        for (const std::string& name : names_) reason += " \"" + name + "\"";
        return false;
      }
      // -1 marks a part left empty on purpose, which value reads as empty text.
      int column = wanted.empty() ? -1 : static_cast<int>(found - names_.begin());
      if (column >= 0) taken_[static_cast<size_t>(column)] = true;
      bound.columns.push_back(column);
    }
    lines_.push_back(std::move(bound));
  }
  return true;
}

std::string MappedCardMapper::value(const BoundRecord& record, int column) const {
  if (column < 0) return {};
  const auto& cell = record.cells[static_cast<size_t>(column)];
  return cell ? decodeText(page_, *cell) : std::string();
}

// The value of one line of the map, escaped; empty when its columns are.
std::string MappedCardMapper::valueOf(const BoundRecord& record, const Bound& line) const {
  std::vector<std::string> parts;
  for (int column : line.columns) parts.push_back(value(record, column));
  bool any = std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return !p.empty(); });
  // Without this an address with no values would still give a line of bare semicolons.
  if (!any) return {};
  // A single column holds the whole name and is split; several columns are taken as N's parts in
  // order.
  if (line.name == "N" && parts.size() == 1) return structuredName(parts[0]);
  if (line.name == "N") {
    parts.resize(N_PARTS);
    return joinedParts(parts);
  }
  if (line.name == "ADR") {
    // Short lines are filled up with empty parts, then two more go in front. "ADR = Street, City"
    // with both values present gives ";;street;city;;;".
    parts.resize(ADR_PARTS);
    parts.insert(parts.begin(), 2, std::string());
    return joinedParts(parts);
  }
  if (line.name == "NOTE") return escaped(note(record, line.columns));
  return escaped(joinedValues(parts));
}

std::string MappedCardMapper::joinedValues(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts)
    if (!part.empty()) joined += (joined.empty() ? "" : " ") + part;
  return joined;
}

// Unescaped, for map to make FN from N or N from FN.
std::string MappedCardMapper::rawValue(const BoundRecord& record, const Bound& line) const {
  std::vector<std::string> parts;
  for (int column : line.columns) parts.push_back(value(record, column));
  return joinedValues(parts);
}

std::string MappedCardMapper::note(const BoundRecord& record, const std::vector<int>& columns) const {
  std::string text;
  for (int column : columns) {
    std::string v = value(record, column);
    // This also skips the index -1, whose value is empty, before it could be used on names_.
    if (v.empty()) continue;
    if (!text.empty()) text += '\n';
    text += names_[static_cast<size_t>(column)] + ": " + v;
  }
  return text;
}

void MappedCardMapper::write(const BoundRecord& record, ContentLines& lines) const {
  std::vector<CardProperty> card;
  map(record, card);
  for (const CardProperty& p : card) lines.line(p.name, p.value);
}

// FN and N come first, as both versions want them: from the map, else FN
// from N's or ORG's line, and N split from FN.
void MappedCardMapper::map(const BoundRecord& record, std::vector<CardProperty>& card) const {
  card.clear();
  std::string fn, fnWritten, n, nWritten, org;
  std::vector<CardProperty> rest;
  std::vector<int> loose;
  // Columns no line of the map names are gathered here, so their values are kept in the note.
  for (size_t c = 0; c < taken_.size(); ++c)
    if (!taken_[c]) loose.push_back(static_cast<int>(c));
  std::string noteText = note(record, loose);
  for (const Bound& line : lines_) {
    std::string v = valueOf(record, line);
    if (v.empty()) continue;
    if (line.name == "FN" && fn.empty()) {
      fn = v;
      fnWritten = rawValue(record, line);
    } else if (line.name == "N" && n.empty()) {
      n = v;
      nWritten = rawValue(record, line);
    } else if (line.name == "NOTE") {
      // The note is built again because v is already escaped, and the whole is escaped once at the
      // end. The mapped columns go above what is there.
      noteText = note(record, line.columns) + (noteText.empty() ? "" : "\n" + noteText);
    } else {
      if (line.name == "ORG" && org.empty()) org = v;
      rest.push_back({line.property, v});
    }
  }
  if (fn.empty()) fn = nWritten.empty() ? org : escaped(nWritten);
  card.push_back({"FN", fn});
  // The split needs the unescaped name: an escaped comma would leave its backslash at the end of
  // the family name. When FN came from ORG, fnWritten is empty and N is ";;;;".
  card.push_back({"N", n.empty() ? structuredName(fnWritten) : n});
  card.insert(card.end(), rest.begin(), rest.end());
  if (!noteText.empty()) card.push_back({"NOTE", escaped(noteText)});
}

}  // namespace fv
