// The exporter's column names, binding of values to them, and stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "export/column_names.h"
#include "export/field_binding.h"
#include "export/iso_stamp.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

// Leaves kind, id and width as FormField sets them; nameColumns takes such a field as a label and
// gives it no column.
FormField text(int16_t row, int16_t column, std::string label) {
  FormField f;
  f.row = row;
  f.column = column;
  f.text = std::move(label);
  return f;
}

// An empty name leaves the naming to the other rules. Help is stored as an item with an empty
// label, and no item is added without help.
FormField input(int16_t id, int16_t row, int16_t column, int16_t width, std::string name = {},
                std::string help = {}) {
  FormField f;
  f.kind = FieldKind::Input;
  f.id = id;
  f.row = row;
  f.column = column;
  f.width = width;
  f.height = 1;
  f.name = std::move(name);
  if (!help.empty()) f.items.push_back({"", std::move(help)});
  return f;
}

// Starts from an unnamed entry field and then changes its kind, so the labels are the field's sole
// items and what its name is made of.
FormField choice(int16_t id, int16_t row, int16_t column, std::vector<std::string> labels) {
  FormField f = input(id, row, column, 1);
  f.kind = FieldKind::Select;
  for (std::string& l : labels) f.items.push_back({std::move(l), "help"});
  return f;
}

// Holds one name for each field that takes a value, in form order, so a case lists no entry for
// its labels.
std::vector<std::string> names(const Form& form) {
  std::vector<std::string> out;
  for (const Column& c : nameColumns(form)) out.push_back(c.name);
  return out;
}

TEST(ExportColumns, EachRuleInTurnNamesAField) {
  // The second value of a Form, where a case gives one, tells a built-in form (true) from a file's
  // own (false). That decides whether help may name a field.
  struct Case {
    const char* what;
    Form form;
    std::vector<std::string> expected;
  };
  // Numbering looks at all names before it picks a number. With "Name", "Name" and "Name 2" the
  // second field can't become "Name 2", as the third has that name by its own label, so it becomes
  // "Name 3". Case doesn't count: "name 2" blocks the number 2 for "NAME" as well. "Ordinals"
  // stays as it is, since only a whole name clashes with "ordinal".
  std::vector<Case> cases{
      {"its own name wins over a label", {{text(1, 1, "Label:"), input(1, 1, 8, 5, "Own")}},
       {"Own"}},
      {"a label around the field", {{text(2, 1, "[ ] Urgent"), input(1, 2, 2, 1)}}, {"[ ] Urgent"}},
      {"the nearest label on its left, trimmed",
       {{text(1, 1, "Far:"), text(1, 6, "  City :  "), input(1, 1, 17, 10)}}, {"City"}},
      {"a data field between blocks the label; the heading above names it",
       {{text(1, 11, "Phone"), text(2, 1, "Tel:"), input(1, 2, 6, 3), input(2, 2, 12, 5)}},
       {"Tel", "Phone"}},
      {"a label with no letter is passed over",
       {{text(1, 1, "(   )"), input(1, 1, 2, 3)}, false}, {"field 1"}},
      {"a built-in form gives an entry field its help",
       {{text(1, 1, "(   )"), input(1, 1, 2, 3, "", "Area Code")}, true}, {"Area Code"}},
      {"the help of a file's form is not used",
       {{input(1, 1, 2, 3, "", "Area Code")}, false}, {"field 1"}},
      {"a choice field's labels", {{choice(4, 1, 1, {"Home", "Office"})}}, {"Home/Office"}},
      {"duplicates are numbered in form order",
       {{text(1, 1, "Name:"), input(1, 1, 7, 5), text(2, 1, "Name:"), input(2, 2, 7, 5),
         text(3, 1, "Name 2:"), input(3, 3, 9, 5)}},
       {"Name", "Name 3", "Name 2"}},
      {"names that differ in case alone are numbered",
       {{input(1, 1, 1, 5, "Name"), input(2, 2, 1, 5, "NAME"), input(3, 3, 1, 5, "name 2")}},
       {"Name", "NAME 3", "name 2"}},
      {"the record's own column names are never taken",
       {{input(1, 1, 1, 5, "id"), input(2, 2, 1, 5, "File"), input(3, 3, 1, 5, "UNMATCHED"),
         input(4, 4, 1, 5, "stamp_words"), input(5, 5, 1, 5, "Ordinals")}},
       {"id 2", "File 2", "UNMATCHED 2", "stamp_words 2", "Ordinals"}},
      {"control characters are spaces, runs of spaces one, the ends trimmed",
       {{input(1, 1, 1, 5, " Spaced  out "), input(2, 2, 1, 5, "two\r\nlines\x7f"),
         text(3, 1, "\tTab:\x01"), input(3, 3, 7, 5)}},
       {"Spaced out", "two lines", "Tab"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(c.form), c.expected) << c.what;
}

// Both built-in forms, as a file that was never converted is exported.
TEST(ExportColumns, TheBuiltInFormsGetTheirNamesFromLabelsHeadingsHelpAndChoices) {
  // The three phone groups repeat the same four names, so the second and third get 2 and 3 while
  // the first stays bare. "City,St" is one name with a comma in it.
  const std::vector<std::string> address{
      "Person", "Company", "Address", "City,St", "ZIP",
      "Home/Office/Data/Other", "Area Code", "Phone Number", "Ext",
      "Home/Office/Data/Other 2", "Area Code 2", "Phone Number 2", "Ext 2",
      "Home/Office/Data/Other 3", "Area Code 3", "Phone Number 3", "Ext 3", "Comments"};
  // The "( )" names come from labels that surround their field; the brackets stay in the name.
  const std::vector<std::string> messages{
      "FOR", "WHO", "DATE", "TIME", "OF", "Home/Office/Data/Other", "Area Code", "Phone Number",
      "Ext", "( ) TELEPHONED", "( ) RETURNED YOUR CALL", "( ) PLEASE CALL",
      "( ) WILL CALL AGAIN", "( ) CAME TO SEE YOU", "( ) WANTS TO SEE YOU", "MESSAGE", "TAKEN BY"};
  // Order counts in both comparisons: the names must come in the order of the layout's fields.
  EXPECT_EQ(names(formFromLayout(addressTemplate.layout)), address);
  EXPECT_EQ(names(formFromLayout(messagesTemplate.layout)), messages);
}

// A value ends at its first NUL wherever that lies, looked for sixteen and
// eight bytes at a time: every place of values up to three lanes long.
TEST(ExportColumns, AValueEndsAtItsFirstNulWhereverItLies) {
  Form form{{input(1, 1, 1, 5, "A")}};
  std::vector<Column> columns = nameColumns(form);
  FieldBinder binder(form, columns);
  // One record serves for all binds, so each bind must replace what the last one left: after
  // length 1 without a NUL, length 2 with a NUL at 0 has to give 0 and not 1.
  BoundRecord r;
  for (size_t length = 1; length <= 48; ++length) {
    // nul == length stands for a value without a NUL inside, whose size is then its full length.
    // The lengths end at 48, three times sixteen.
    for (size_t nul = 0; nul <= length; ++nul) {
      std::string value(length, 'v');
      if (nul < length) value[nul] = '\0';
      binder.bind(concat({fieldValue(1, value), Bytes{0}}), r);
      // A NUL at place 0 gives an empty value, which is still a value and not a missing one.
      ASSERT_TRUE(r.cells[0].has_value());
      EXPECT_EQ(r.cells[0]->size(), nul) << length << " " << nul;
    }
  }
}

TEST(ExportColumns, ValuesBindByNumberAndOccurrenceAndNoneIsDropped) {
  // Three fields with id 1, as the message form has.
  Form form{{input(1, 1, 1, 5, "A"), input(2, 2, 1, 5, "B"), input(1, 3, 1, 5, "C"),
             input(1, 4, 1, 5, "D")}};
  // A, C and D share id 1 and B has id 2, so a value's number alone doesn't settle its column.
  std::vector<Column> columns = nameColumns(form);
  FieldBinder binder(form, columns);
  // The 8 counts the NUL and the tail; without it the string would end at "two" and the cut at the
  // NUL wouldn't be tested.
  Bytes body = concat({fieldValue(1, "one"), fieldValue(1, std::string("two\0tail", 8)),
                       fieldValue(7, "seven"), fieldValue(1, "three"), fieldValue(1, "four"),
                       Bytes{0}});
  BoundRecord r;
  binder.bind(body, r);
  // Tells a cell without a value from one with an empty value.
  auto cell = [&](size_t i) {
    return r.cells[i] ? std::string(r.cells[i]->begin(), r.cells[i]->end()) : std::string("<none>");
  };
  // The first, second and third value numbered 1 go to A, C and D. B stays empty because no value
  // has number 2, and the 7 in between doesn't disturb the count.
  EXPECT_EQ(cell(0), "one");
  EXPECT_EQ(cell(1), "<none>");
  EXPECT_EQ(cell(2), "two");
  EXPECT_EQ(cell(3), "three");
  // Number 7 has no field, and "four" is the fourth value for three fields. Both are kept in the
  // order of the body.
  ASSERT_EQ(r.unmatched.size(), 2u);
  EXPECT_EQ(r.unmatched[0].fieldNumber, 7);
  EXPECT_EQ(r.unmatched[1].fieldNumber, 1);
  EXPECT_FALSE(r.damaged);

  // Takes the last byte off the value for B and leaves out the closing zero, so the body ends in
  // the middle of a value.
  Bytes cut = fieldValue(2, "bee");
  cut.resize(cut.size() - 1);
  Bytes cutBody = concat({fieldValue(1, "x"), cut});
  BoundRecord damaged;
  binder.bind(cutBody, damaged);
  // The value before the damage stays bound; the cut one isn't given as a shorter value.
  EXPECT_TRUE(damaged.damaged);
  EXPECT_TRUE(damaged.cells[0].has_value());
  EXPECT_FALSE(damaged.cells[1].has_value());
}

// A value no field takes: in a column of its number, as many to a number
// as one record holds beyond the form's fields of that id, under names no
// other column has.
TEST(ExportColumns, StrayValuesGetColumnsNamedByTheirNumber) {
  // Sets two traps: the unnamed field 40 already takes "field 40", and the field with id 3 is
  // named "field 7", the name a stray value 7 would get.
  Form form{{input(1, 1, 1, 5, "A"), input(40, 2, 1, 5), input(3, 3, 1, 5, "field 7")}};
  std::vector<Column> columns = nameColumns(form);
  // The names expected below rest on this one, so the test stops if it differs.
  ASSERT_EQ(columns[1].name, "field 40");
  FieldNumberTally tally;
  tally.add(concat({fieldValue(1, "a"), fieldValue(40, "b"), fieldValue(40, "c"),
                    fieldValue(40, "d"), fieldValue(7, "e"), Bytes{0}}));
  // The tally goes by the fullest record, not by the sum. Number 1 occurs three times in all but
  // at most twice in one record; less its one field, that makes one stray column.
  tally.add(concat({fieldValue(1, "a"), fieldValue(1, "b"), Bytes{0}}));
  std::vector<std::string> strays;
  for (const StrayColumn& s : tally.strays(form, columns))
    strays.push_back(std::to_string(s.fieldNumber) + "#" + std::to_string(s.occurrence) + " " +
                     s.name);
  // Number 40 occurs three times in the first record and has one field, which leaves two columns,
  // numbered 2 and 3 as "field 40" is taken. They are sorted by field number, not by arrival.
  EXPECT_EQ(strays, (std::vector<std::string>{"1#1 field 1", "7#1 field 7 2", "40#1 field 40 2",
                                              "40#2 field 40 3"}));
}

TEST(ExportColumns, StampsAreFullIsoTimesOrNone) {
  struct Case {
    DosDate date;
    DosTime time;
    const char* expected;
  };
  // DOS time counts seconds in twos, so 12:05:09 comes back as 08 and 58 is the last second. The
  // bad values are put together by shifts: 44 << 9 is the year 1980 + 44 = 2024, with month 2 and
  // day 30; then hour 24, minute 60, and 30 pairs of seconds, which is second 60.
  for (const Case& c : {Case{packDate(1980, 1, 1), packTime(0, 0, 0), "1980-01-01T00:00:00"},
                        Case{packDate(2107, 12, 31), packTime(23, 59, 58), "2107-12-31T23:59:58"},
                        Case{packDate(2024, 2, 29), packTime(12, 5, 9), "2024-02-29T12:05:08"},
                        Case{0, 0, nullptr},  // month 0
                        Case{static_cast<DosDate>((44 << 9) | (2 << 5) | 30), 0, nullptr},
                        Case{packDate(2000, 1, 1), static_cast<DosTime>(24 << 11), nullptr},
                        Case{packDate(2000, 1, 1), static_cast<DosTime>(60 << 5), nullptr},
                        Case{packDate(2000, 1, 1), static_cast<DosTime>(30), nullptr}}) {
    std::optional<IsoStamp> stamp = isoStamp(c.date, c.time);
    if (c.expected == nullptr)
      EXPECT_FALSE(stamp.has_value()) << c.date << " " << c.time;
    else
      EXPECT_EQ(stamp ? stamp->text() : "<none>", c.expected);
  }
}

}  // namespace
}  // namespace fv::test
