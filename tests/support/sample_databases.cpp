#include "tests/support/sample_databases.h"

#include <array>
#include <initializer_list>

#include "common/format/builtin_templates.h"
#include "common/format/bytes.h"
#include "common/format/calendar_key.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "common/format/template_def.h"

namespace fv::test {
namespace {

struct Stamp {
  uint16_t date;
  uint16_t time;
};

Stamp at(int16_t year, int16_t month, int16_t day, int16_t hours, int16_t minutes) {
  return {packDate(year, month, day), packTime(hours, minutes, 0)};
}

RecordSpec stamped(int16_t kind, Bytes body, uint32_t id, Stamp s) {
  return {kind, std::move(body), id, s.date, s.time};
}

// A data record's field values, in order, and the empty value that ends
// the list.
Bytes values(std::initializer_list<std::pair<uint16_t, std::string_view>> fields) {
  Bytes out;
  for (const auto& [number, value] : fields) {
    Bytes one = fieldValue(number, value);
    out.insert(out.end(), one.begin(), one.end());
  }
  out.push_back(0);
  return out;
}

// The free-form notes of the Quick start; they have kept their bytes since
// the first release.
Bytes notes() {
  FixtureWriter w(FreeForm, "SAMPLE NOTES");
  w.record({Base, textBytes("Call the printer about the spring catalogue."), 1, 0x1C6F, 0x73C4});
  w.record({Key, textBytes("PRINTER"), 1, 0x1C6F, 0x73C4});
  w.record({Free, Bytes(100, 0), 2});
  w.record({Base, textBytes("Dentist on Tuesday at nine."), 3, 0x1C70, 0x4800});
  w.record({Key, textBytes("DENTIST"), 3, 0x1C70, 0x4800});
  w.record({Free, Bytes(40, 0), 4});
  w.record({Base, textBytes("Order more index cards."), 5, 0x1C71, 0x5A00});
  w.record({Key, textBytes("CARDS"), 5, 0x1C71, 0x5A00});
  return w.bytes();
}

// The records of the address book, in a database of the type given: the
// old type, or the converted one.
FixtureWriter addressRecords(DbType type) {
  const Stamp may = at(1994, 5, 1, 12, 0);
  const Stamp june = at(1994, 6, 12, 9, 15);
  FixtureWriter w(type, "FRIENDS");
  w.record(stamped(Base,
                   values({{1, "Smith, Ann"}, {2, "Smith & Daughters"}, {3, "12 Mill Lane"},
                           {4, "Springfield,IL"}, {5, "62701"}, {8, "0221"}, {9, "555-1234"}}),
                   1, may));
  w.record(stamped(Key, textBytes("SMITH"), 1, may));
  w.record(stamped(Free, Bytes(64, 0), 2, may));
  w.record(stamped(Base,
                   values({{1, "Jones, Bob"}, {8, "0221"}, {9, "555-9876"}, {10, "12"},
                           {11, "Met at the book fair, 1993."}}),
                   3, june));
  w.record(stamped(Key, textBytes("JONES"), 3, june));
  w.record(stamped(Key, textBytes("MILLER"), 4, june));
  w.record(stamped(Base, values({{1, "Miller, Carla"}, {2, "Miller Books"}, {9, "555-0199"}}), 4,
                   june));
  return w;
}

Bytes addressBook() { return addressRecords(NameAndAddress).bytes(); }

// The address book as fvmend leaves it, stamped on a fixed day: its form
// appended as a Template record, and the new type in the header.
Bytes convertedAddressBook() {
  const Stamp converted = at(2026, 1, 2, 10, 0);
  FixtureWriter w = addressRecords(UserDefinedTemplate);
  w.record(stamped(Template, templateDefBytes(addressTemplate.layout, addressTemplate.window), 0,
                   converted));
  return w.bytes();
}

// The address book with its last record cut short, as a copy that ended
// early leaves it.
Bytes damagedAddressBook() {
  Bytes bytes = addressBook();
  bytes.resize(bytes.size() - 20);
  return bytes;
}

Bytes phoneMessages() {
  const Stamp monday = at(1994, 3, 14, 10, 30);
  const Stamp tuesday = at(1994, 3, 15, 16, 5);
  FixtureWriter w(PhoneMessage, "PHONE CALLS");
  w.record(stamped(Base,
                   values({{1, "Ann"}, {12, "03/14/94"}, {13, "10:30"}, {2, "Printing Co."},
                           {8, "0221"}, {9, "555-0100"}, {31, "Y"}, {33, "Y"},
                           {11, "The proofs of the catalogue are ready."}}),
                   1, monday));
  w.record(stamped(Key, textBytes("ANN"), 1, monday));
  w.record(stamped(Base,
                   values({{1, "Bob"}, {12, "03/15/94"}, {13, "16:05"}, {2, "Dr. Lee's office"},
                           {9, "555-0111"}, {35, "Y"}, {11, "Move Tuesday's visit to nine."}}),
                   2, tuesday));
  w.record(stamped(Key, textBytes("BOB"), 2, tuesday));
  return w.bytes();
}

// A calendar key: its type, the date, and for a time slot the hour, the
// minute and the suffix character the listing prints behind it.
Bytes calendarKey(CalendarKeyType type, int16_t year, uint8_t month, uint8_t day, uint8_t hour = 0,
                  uint8_t minute = 0, char suffix = 0) {
  Bytes key(type == Slot ? 9 : 6, 0);
  key[0] = type;
  key[2] = static_cast<uint8_t>(year - CALENDAR_BASE_YEAR);
  key[3] = month;
  key[4] = day;
  if (type != Slot) return key;
  key[6] = hour;
  key[7] = minute;
  key[8] = static_cast<uint8_t>(suffix);
  return key;
}

Bytes calendar() {
  const Stamp entered = at(1994, 3, 10, 8, 0);
  FixtureWriter w(Calendar, "DIARY 1994");
  w.record(stamped(Base, textBytes("Dentist, Dr. Lee"), 1, entered));
  w.record(stamped(Key, calendarKey(Slot, 1994, 3, 15, 9, 0, 'a'), 1, entered));
  w.record(stamped(Base, textBytes("Lunch with Ann at the Mill"), 2, entered));
  w.record(stamped(Key, calendarKey(Slot, 1994, 3, 16, 12, 30, 'p'), 2, entered));
  w.record(stamped(Free, Bytes(30, 0), 3, entered));
  w.record(stamped(Base, textBytes("Send the spring catalogue to the printer"), 4, entered));
  w.record(stamped(Key, calendarKey(Todo, 1994, 3, 18), 4, entered));
  return w.bytes();
}

// A form of the user's own: a book lent, to whom, and when it is due.
constexpr MenuItem TITLE_HELP[] = {{"", "The book's title"}};
constexpr MenuItem LENT_TO_HELP[] = {{"", "Who has the book"}};
constexpr MenuItem DUE_HELP[] = {{"", "When it is due back"}};
constexpr FieldDesc LOAN_FIELDS[] = {
    {FieldKind::Text, 0, 0, 1, 1, 0, 0, nullptr, 1, "Title:", nullptr},
    {FieldKind::Text, 0, 0, 2, 1, 0, 0, nullptr, 1, "Lent to:", nullptr},
    {FieldKind::Text, 0, 0, 3, 1, 0, 0, nullptr, 1, "Due:", nullptr},
    {FieldKind::Input, 1, KEY_PART_BIT, 1, 10, 30, 1, TITLE_HELP, 1, nullptr, nullptr},
    {FieldKind::Input, 2, 0, 2, 10, 20, 1, LENT_TO_HELP, 1, nullptr, nullptr},
    {FieldKind::Input, 3, 0, 3, 10, 8, 1, DUE_HELP, 1, nullptr, nullptr},
};
constexpr TemplateLayout LOAN_LAYOUT{{-2, UserDefinedTemplate, 0}, 6, LOAN_FIELDS, {}};
constexpr TemplateWindow LOAN_WINDOW{{0, 5, 10}, 5, 42, {5, 42, 1, 0}};

Bytes loanForm() {
  Bytes def = templateDefBytes(LOAN_LAYOUT, LOAN_WINDOW);
  constexpr std::string_view NAME = "LOANS";
  for (size_t i = 0; i < NAME.size(); ++i) def[TD_NAME + i] = static_cast<uint8_t>(NAME[i]);
  const Stamp made = at(1995, 2, 1, 18, 0);
  const Stamp lent = at(1995, 2, 3, 19, 30);
  FixtureWriter w(UserDefinedTemplate, "BOOK LOANS");
  w.record(stamped(Template, def, 0, made));
  w.record(stamped(Base, values({{1, "The Hobbit"}, {2, "Ann"}, {3, "03/01/95"}}), 1, lent));
  w.record(stamped(Key, textBytes("THE HOBBIT"), 1, lent));
  w.record(stamped(Base, values({{1, "Moby-Dick"}, {2, "Bob"}, {3, "02/20/95"}}), 2, lent));
  w.record(stamped(Key, textBytes("MOBY-DICK"), 2, lent));
  return w.bytes();
}

}  // namespace

std::vector<SampleFile> sampleDatabases() {
  return {
      {"ADDRCONV.FVD", convertedAddressBook()},
      {"ADDRESS.FVD", addressBook()},
      {"CALENDAR.FVD", calendar()},
      {"DAMAGED.FVD", damagedAddressBook()},
      {"LOANS.FVD", loanForm()},
      {"MESSAGES.FVD", phoneMessages()},
      {"SAMPLE.FVD", notes()},
  };
}

}  // namespace fv::test
