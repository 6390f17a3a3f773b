// The converter's two built-in forms, as the bytes they become and as a
// reader gets them back.
#include "common/format/builtin_templates.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "common/format/bytes.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

Bytes build(const BuiltinTemplate& t) { return templateDefBytes(t.layout, t.window); }

// The span points into the form's own field array and copies nothing, so the form must outlive it.
// The count must not be negative, as the cast would make it huge.
std::span<const FieldDesc> fieldsOf(const BuiltinTemplate& t) {
  return {t.layout.fieldsRef, static_cast<size_t>(t.layout.fieldCount)};
}

// Reads `count` strings from `offset` on; the bytes they took.
size_t stringBytes(const Bytes& body, size_t offset, size_t count) {
  size_t start = offset;
  // An empty string still takes one byte, its NUL: "ab", NUL, NUL read as two strings gives 4. A
  // missing NUL makes at() throw at the end of the body instead of reading past it.
  for (size_t i = 0; i < count; ++i) {
    while (body.at(offset) != 0) ++offset;
    ++offset;
  }
  return offset - start;
}

// Expected sizes of one serialised form, in the order its parts are written: texts, names, item
// pairs, zero tail. The byte counts include the NULs, and written is the offset where the last
// string ends.
struct Figures {
  const char* what;
  const BuiltinTemplate& form;
  size_t fields, texts, textBytes, names, itemPairs, itemBytes, written, zeroTail, length;
};

// The columns check each other. For the address form 12 texts and 18 names make 30 fields, 723 +
// 83 + 18 + 480 is 1304 written, and 292 zero bytes more give 1596.
const Figures FIGURES[] = {
    {"address", addressTemplate, 30, 12, 83, 18, 12, 480, 1304, 292, 1596},
    {"messages", messagesTemplate, 32, 15, 170, 17, 4, 160, 1114, 393, 1507},
};

TEST(BuiltinTemplates, SerialiseToTheFiguresOfTheirPools) {
  for (const Figures& f : FIGURES) {
    SCOPED_TRACE(f.what);
    // The size is worked out from the layout alone and must agree with the length the serialiser
    // really produces.
    EXPECT_EQ(templateDefSize(f.form.layout), f.length);
    Bytes body = build(f.form);
    ASSERT_EQ(body.size(), f.length);
    EXPECT_EQ(getI16(body, TD_FIELD_COUNT), static_cast<int16_t>(f.fields));

    // The strings start right behind the head and the descriptors; from here offset walks the pool
    // part by part, so one wrong count shifts every later check.
    size_t offset = TEMPLATE_HEAD_SIZE + FIELD_DESC_SIZE * f.fields;
    EXPECT_EQ(stringBytes(body, offset, f.texts), f.textBytes);
    offset += f.textBytes;
    // Every name is null, written as one NUL.
    EXPECT_EQ(stringBytes(body, offset, f.names), f.names);
    offset += f.names;
    // Each pair is two strings, a label and its help, hence twice the count.
    EXPECT_EQ(stringBytes(body, offset, 2 * f.itemPairs), f.itemBytes);
    offset += f.itemBytes;
    EXPECT_EQ(offset, f.written);
    // A zero tail looks like a row of empty strings, so the sums alone could end inside it. A
    // character other than NUL just ahead of the last terminator pins the true end.
    EXPECT_NE(body[f.written - 2], 0);  // the last help's last character
    EXPECT_EQ(Bytes(body.begin() + f.written, body.end()), Bytes(f.zeroTail, 0));
  }
}

// The range is half open: 6 to 10 gives bytes 6, 7, 8 and 9. Nothing checks the bounds, so callers
// assert the body's size first.
Bytes slice(const Bytes& body, size_t from, size_t to) {
  return Bytes(body.begin() + static_cast<long>(from), body.begin() + static_cast<long>(to));
}

TEST(BuiltinTemplates, HeadBytesOfEachForm) {
  struct {
    const char* what;
    const BuiltinTemplate& form;
    size_t length;
    // Nine little-endian 16-bit values from byte 0 to 17. Entries 3 and 4 are the ones
    // rowsAndColumns spells out: 15 and 41 become 0F 00 29 00.
    std::array<int16_t, 9> window;
    Bytes rowsAndColumns;  // bytes 6-9
    Bytes fieldCount;      // bytes 45-46
    size_t poolStart;
    const char* firstText;
  } cases[] = {
      {"address", addressTemplate, 1596, {0, 5, 15, 15, 41, 15, 41, 1, 0},
       {0x0F, 0x00, 0x29, 0x00}, {0x1E, 0x00}, 723, "Person:"},
      {"messages", messagesTemplate, 1507, {0, 4, 3, 17, 72, 17, 72, 1, 0},
       {0x11, 0x00, 0x48, 0x00}, {0x20, 0x00}, 767, "FOR:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes body = build(c.form);
    ASSERT_EQ(body.size(), c.length);
    for (size_t i = 0; i < c.window.size(); ++i) EXPECT_EQ(getI16(body, 2 * i), c.window[i]) << i;
    EXPECT_EQ(slice(body, 6, 10), c.rowsAndColumns);
    EXPECT_EQ(slice(body, 18, 39), Bytes(21, 0));  // unnamed
    // Read as little-endian 16-bit values these are -2 and 104, the same in both forms.
    EXPECT_EQ(slice(body, 39, 43), (Bytes{0xFE, 0xFF, 0x68, 0x00}));
    EXPECT_EQ(slice(body, 43, 45), Bytes(2, 0));
    EXPECT_EQ(slice(body, 45, 47), c.fieldCount);
    EXPECT_EQ(slice(body, 47, 63), Bytes(16, 0));  // fieldsRef and the zero tail words
    EXPECT_STREQ(reinterpret_cast<const char*>(body.data() + c.poolStart), c.firstText);
  }
}

TEST(BuiltinTemplates, KeepTheRulesReadersRelyOn) {
  for (const Figures& f : FIGURES) {
    SCOPED_TRACE(f.what);
    for (const FieldDesc& field : fieldsOf(f.form)) {
      EXPECT_EQ(field.nameRef, nullptr);
      // Comparing two truth values checks both directions: a text has id 0, and a field with id 0
      // is a text.
      EXPECT_EQ(field.fieldId == 0, field.fieldKind == FieldKind::Text);
      switch (field.fieldKind) {
        case FieldKind::Text:
          EXPECT_EQ(field.itemsRef, nullptr);
          EXPECT_EQ(field.itemCount, 1);
          EXPECT_EQ(field.keyFlags, 0);
          EXPECT_EQ(field.width, 0);
          EXPECT_EQ(field.height, 0);
          break;
        case FieldKind::Input:
          EXPECT_EQ(field.itemCount, 1);
          // This must stop the test on null, because the next line reads the first item.
          ASSERT_NE(field.itemsRef, nullptr);
          EXPECT_STREQ(field.itemsRef[0].label, "");
          break;
        case FieldKind::Select:
          // The pointer itself is compared: every select shares the one phone type table and has
          // no copy of it.
          EXPECT_EQ(field.itemsRef, phoneTypeItems.data());
          EXPECT_EQ(field.itemCount, 4);
          EXPECT_EQ(field.width, 1);
          EXPECT_EQ(field.height, 1);
          break;
      }
    }
  }
}

// The fields by number (from 1) that are key fields.
std::set<size_t> keyFields(const BuiltinTemplate& t) {
  std::set<size_t> keys;
  std::span<const FieldDesc> fields = fieldsOf(t);
  // The flags must equal the bit exactly, so a field carrying it together with other flags is not
  // counted.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].keyFlags == KEY_PART_BIT) keys.insert(i + 1);
  return keys;
}

TEST(BuiltinTemplates, KeysAndSharedFieldIds) {
  EXPECT_EQ(keyFields(addressTemplate), (std::set<size_t>{13, 14}));
  EXPECT_EQ(keyFields(messagesTemplate), (std::set<size_t>{16, 17, 18, 19}));
  for (const FieldDesc& field : fieldsOf(addressTemplate)) EXPECT_NE(field.fieldId, 6);
  std::span<const FieldDesc> messages = fieldsOf(messagesTemplate);
  // Field numbers start at 1 and the span at 0, hence the subtraction. Repeated ids are allowed:
  // fields 16, 17 and 32 all have id 1.
  for (size_t number : {16, 17, 32}) EXPECT_EQ(messages[number - 1].fieldId, 1) << number;
}

// Compares what places and identifies a field; key flags, names and items are left out. Two null
// texts count as equal, but null and "" do not.
void expectSameField(const FieldDesc& a, const FieldDesc& b) {
  EXPECT_EQ(a.fieldKind, b.fieldKind);
  EXPECT_EQ(a.fieldId, b.fieldId);
  EXPECT_EQ(a.row, b.row);
  EXPECT_EQ(a.column, b.column);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_STREQ(a.textRef, b.textRef);
}

TEST(BuiltinTemplates, TheMessagesPhoneLineRepeatsTheAddressFirstOne) {
  std::span<const FieldDesc> address = fieldsOf(addressTemplate);
  std::span<const FieldDesc> messages = fieldsOf(messagesTemplate);
  for (size_t i = 0; i < 2; ++i) expectSameField(messages[5 + i], address[5 + i]);
  // The same four fields sit three places later in the messages form: its fields 21 to 24 match
  // the address form's 18 to 21.
  for (size_t i = 0; i < 4; ++i) expectSameField(messages[20 + i], address[17 + i]);
  // The yes-or-no answers sit inside the "( )" of the texts 8 to 13.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(messages[24 + i].row, messages[7 + i].row);
    // A text's column is that of its "(", so the answer one column on falls on the blank between
    // the brackets.
    EXPECT_EQ(messages[24 + i].column, messages[7 + i].column + 1);
    EXPECT_EQ(std::string(messages[7 + i].textRef).substr(0, 3), "( )");
  }
}

TEST(BuiltinTemplates, ParseBackWithPhoneItemsAndNamedInputItems) {
  for (const Figures& f : FIGURES) {
    SCOPED_TRACE(f.what);
    Bytes body = build(f.form);
    FakePlatform sys;
    ParsedTemplate parsed;
    ASSERT_EQ(parseTemplateDef(sys, body, parsed), ParseResult::Parsed);
    std::span<const FieldDesc> fields = fieldsOf(f.form);
    ASSERT_EQ(parsed.fields.size(), fields.size());
    EXPECT_EQ(getI16(body, TD_ROWS), f.form.window.rows);
    EXPECT_EQ(getI16(body, TD_COLUMNS), f.form.window.columns);
    for (size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const FieldDesc& in = fields[i];
      const ParsedField& out = parsed.fields[i];
      EXPECT_EQ(out.fieldKind, in.fieldKind);
      EXPECT_EQ(out.fieldId, in.fieldId);
      EXPECT_EQ(out.keyFlags, in.keyFlags);
      EXPECT_EQ(out.row, in.row);
      EXPECT_EQ(out.column, in.column);
      EXPECT_EQ(out.width, in.width);
      EXPECT_EQ(out.height, in.height);
      EXPECT_EQ(out.itemCount, in.itemCount);
      if (in.fieldKind == FieldKind::Text) {
        EXPECT_EQ(out.text, in.textRef);
        // A text reports an item count of 1 yet has no items, so the count alone must not be used
        // to decide whether to read them.
        EXPECT_EQ(out.items, nullptr);
        continue;
      }
      EXPECT_EQ(out.name, "");
      ASSERT_NE(out.items, nullptr);
      if (in.fieldKind == FieldKind::Select) {
        for (size_t k = 0; k < 4; ++k) {
          // Labels and helps are compared by their characters, as the parsed items come from the
          // body's bytes and need not share the table's pointers.
          EXPECT_STREQ(out.items[k].label, phoneTypeItems[k].label);
          EXPECT_STREQ(out.items[k].help, phoneTypeItems[k].help);
        }
      } else {
        EXPECT_STREQ(out.items[0].label, "");
        EXPECT_STREQ(out.items[0].help, "");
      }
    }
    // Releasing has to come before the count of live blocks, which then shows that everything the
    // parse allocated for this form was given back.
    releaseTemplateDef(sys, parsed);
    EXPECT_EQ(sys.liveBlocks(), 0u);
  }
}

}  // namespace
}  // namespace fv::test
