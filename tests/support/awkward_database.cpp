/*
 * Builds a database file and, from the same records, the text that a reader of its export should
 * print. One list of values is dealt into records of six columns. The file stores them as code
 * page 437 bytes, while the expected text holds them decoded to UTF-8, so a changed value reaches
 * both.
 */
#include "tests/support/awkward_database.h"

#include "common/format/dos_date.h"
#include "common/format/template_def.h"
#include "export/code_page.h"
#include "tests/support/external_reader.h"

namespace fv::test {
namespace {

constexpr MenuItem HELP[] = {{"", "help"}};
constexpr FieldDesc FIELDS[] = {
    {FieldKind::Input, 1, 0, 1, 1, 10, 1, HELP, 1, nullptr, "id"},
    {FieldKind::Input, 2, 0, 2, 1, 10, 1, HELP, 1, nullptr, "Name"},
    {FieldKind::Input, 3, 0, 3, 1, 10, 1, HELP, 1, nullptr, "NAME"},
    {FieldKind::Input, 4, 0, 4, 1, 10, 1, HELP, 1, nullptr, " Spaced "},
    {FieldKind::Input, 5, 0, 5, 1, 10, 1, HELP, 1, nullptr, "two\nlines"},
    {FieldKind::Input, 6, 0, 6, 1, 10, 1, HELP, 1, nullptr, "File"},
};
// The CSV script in the header takes the last six cells of a row, so another field here means
// changing that and AWKWARD_HEADER too.
constexpr size_t FORM_COLUMNS = std::size(FIELDS);
constexpr TemplateLayout LAYOUT{{-2, UserDefinedTemplate, 0}, FORM_COLUMNS, FIELDS, {}};
constexpr TemplateWindow WINDOW{{0, 5, 10}, 8, 42, {8, 42, 1, 0}};

// None is empty: a value of no bytes cannot be written (it would end the
// record's list).
std::vector<std::string> awkwardValues() {
  std::string everyByte;
  for (unsigned b = 1; b < 0x100; ++b) everyByte += static_cast<char>(b);
  std::string longest;
  while (longest.size() < 1023) longest += "0123,\"x\"\r\n;";
  // The pattern has 11 bytes, so 93 rounds give exactly 1023; the cut matters only if the pattern
  // changes.
  longest.resize(1023);
  return {everyByte, "\r", "\n", "\r\n", "a\rb\nc\r\nd", "00123", "0221", "1e5", "1,234",
          "1/2", "03/15/94", "1994-03-15", "50%", "TRUE", "NA", "null", "NaN", "N/A", " padded ",
          "say \"hi\"", "=1+1", "+1", "-2", "@SUM(A1)", "\tx", "\rx", "K\x94ln", "_x0041_", longest};
}

}  // namespace

// Seven columns of the record's own, then the six labels. A label that equals an earlier name but
// for case gets " 2", outer spaces go, and a line break becomes a space.
const std::string AWKWARD_HEADER =
    "file|ordinal|offset|id|kind|stamp|stamp_words|id 2|Name|NAME 2|Spaced|two lines|File 2";

// Every value once, the last record filled up from the front.
std::vector<std::vector<std::string>> awkwardRecords() {
  std::vector<std::string> values = awkwardValues();
  std::vector<std::vector<std::string>> records;
  for (size_t i = 0; i < values.size(); i += FORM_COLUMNS) {
    records.emplace_back();
    // With 29 values the fifth record starts at 24, and its sixth column wraps round to value 0.
    for (size_t c = 0; c < FORM_COLUMNS; ++c) records.back().push_back(values[(i + c) % values.size()]);
  }
  return records;
}

Bytes awkwardDatabase() {
  FixtureWriter w(UserDefinedTemplate, "READERS");
  w.record(Template, templateDefBytes(LAYOUT, WINDOW));
  uint32_t id = 1;
  for (const std::vector<std::string>& values : awkwardRecords()) {
    Bytes body;
    for (uint16_t field = 1; field <= values.size(); ++field) {
      Bytes one = fieldValue(field, values[field - 1u]);
      body.insert(body.end(), one.begin(), one.end());
    }
    // The zero byte ends the record's list of values.
    body.push_back(0);
    w.record({Base, body, id++, packDate(1995, 2, 3), packTime(19, 30, 0)});
  }
  return w.bytes();
}

std::string awkwardReadBack(std::string (*change)(const std::string& utf8)) {
  std::string lines = AWKWARD_HEADER + "\n";
  for (const std::vector<std::string>& values : awkwardRecords()) {
    std::string line;
    for (const std::string& value : values) {
      std::string utf8;
      appendUtf8(CodePage::Cp437, Bytes(value.begin(), value.end()), utf8);
      // Hex keeps line breaks and spaces within a value from splitting the output. The 0x94 in
      // "K\x94ln" reaches change as the two bytes C3 B6.
      line += (line.empty() ? "" : " ") + hexOf(change(utf8));
    }
    lines += line + "\n";
  }
  return lines;
}

}  // namespace fv::test
