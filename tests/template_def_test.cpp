// Template definitions: the body the builder lays down, and what a reader
// makes of a body from a file.
#include "common/format/template_def.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/format/bytes.h"
#include "common/format/record.h"
#include "tests/support/fake_platform.h"

namespace fv::test {
namespace {

// Blocks from the fake heap, so that a test can exhaust it.
class FakeHeapAllocator final : public BlockAllocator {
 public:
  // Keeps a reference, so the platform has to outlive the allocator. Blocks are not given back
  // through this class: tests release them on the platform itself.
  explicit FakeHeapAllocator(FakePlatform& sys) : sys_(sys) {}
  uint8_t* allocateZeroed(uint16_t n) override {
    ++requests;
    auto* block = static_cast<uint8_t*>(sys_.allocate(n));
    // The builder leaves some counted bytes unwritten, such as those of an input item, and the
    // tests expect zeros there.
    if (block != nullptr) std::memset(block, 0, n);
    return block;
  }
  int requests = 0;

 private:
  FakePlatform& sys_;
};

// Builds the definition and hands back a copy of the body, the block given
// back to the heap.
Bytes build(const TemplateLayout& layout, const TemplateWindow& window) {
  FakePlatform sys;
  FakeHeapAllocator heap(sys);
  std::span<uint8_t> body = buildTemplateDef(layout, window, heap);
  Bytes bytes(body.begin(), body.end());
  EXPECT_TRUE(sys.release(body.data(), body.size()));
  return bytes;
}

// The numbers differ from one another, so members stored in each other's place change the expected
// body. 12 is the row count and 40 the column count.
const TemplateWindow WINDOW{{0x0102, 0x0304, 0x0506}, 12, 40, {7, 8, 9, -1}};

// The layout holds the address of the caller's array, not a copy, so that array has to live as
// long as the layout is used.
TemplateLayout layoutOf(std::span<const FieldDesc> fields) {
  return {{-2, UserDefinedTemplate, 0},
          static_cast<int16_t>(fields.size()),
          fields.data(),
          {1, 2, 3, 4, 5, 6, 7}};
}

// One field of each kind, named and unnamed, and one with null strings.
const MenuItem CHOICES[] = {{"Yes", "Say yes"}, {"No", nullptr}};
// The builder counts these strings in the size, 1 + 12 bytes, but does not write them; a parsed
// input field takes its label from the field's name instead.
const MenuItem INPUT_HELP[] = {{"", "Type a name"}};
// Tests pick these fields by index and spell out the pool they make, so a changed order or string
// also changes expected sizes and allocation counts.
const FieldDesc MIXED_FIELDS[] = {
    {FieldKind::Text, 0, 0, 1, 2, 0, 0, nullptr, 1, "Name:", nullptr},
    {FieldKind::Input, 4, KEY_PART_BIT, 1, 8, 20, 1, INPUT_HELP, 1, nullptr, "who"},
    {FieldKind::Select, 9, 0, 2, 1, 1, 1, CHOICES, 2, nullptr, nullptr},
    {FieldKind::Text, 0, 0, 3, 1, 0, 0, nullptr, 1, nullptr, nullptr},
};

Bytes poolBytes(std::initializer_list<std::string_view> strings) {
  Bytes bytes;
  for (std::string_view s : strings) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  return bytes;
}

// The sizes are a head of 63 bytes, 22 for each field, then the strings. For the input item, the
// null name takes 1 byte, the null label 1 and the help 12 + 1, in all 63 + 22 + 1 + 14 = 100. A
// negative count has to be taken as no fields, or 63 - 3 x 22 would fall below zero.
TEST(TemplateDefSize, CountsStringsWithTheirNulsAndInputItems) {
  const MenuItem nullLabelHelp12[] = {{nullptr, "twelve chars"}};
  const FieldDesc nullText[] = {{FieldKind::Text, 0, 0, 0, 0, 0, 0, nullptr, 1, nullptr, nullptr}};
  const FieldDesc nullName[] = {{FieldKind::Input, 3, 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr}};
  const FieldDesc inputItem[] = {
      {FieldKind::Input, 3, 0, 0, 0, 0, 0, nullLabelHelp12, 1, nullptr, nullptr}};
  const FieldDesc textWithItems[] = {
      {FieldKind::Text, 0, 0, 0, 0, 0, 0, nullLabelHelp12, 1, "abc", nullptr}};
  struct {
    const char* what;
    TemplateLayout layout;
    uint16_t size;
  } cases[] = {
      {"no fields", layoutOf({}), 63},
      {"negative field count", {{0, 0, 0}, -3, nullptr, {}}, 63},
      {"null text", layoutOf(nullText), 63 + 22 + 1},
      {"null name", layoutOf(nullName), 63 + 22 + 1},
      {"input item: null label, 12-character help", layoutOf(inputItem), 63 + 22 + 1 + 14},
      {"items of a text field are not counted", layoutOf(textWithItems), 63 + 22 + 4},
      // "Name:" 6, "who" 4, input item 1 + 12, null name 1, "Yes" 4 + "Say yes" 8,
      // "No" 3 + null 1, null text 1
      {"mixed", layoutOf(MIXED_FIELDS), 63 + 4 * 22 + 6 + 4 + 13 + 1 + 12 + 4 + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(templateDefSize(c.layout), c.size) << c.what;
}

// The size has to fit in 16 bits. 65449 characters with a NUL, 22 bytes of field and 63 of head
// make exactly 65535; one character more makes 65536, which a uint16_t would hold as 0.
TEST(TemplateDefSize, RefusesABodyPast65535) {
  std::string fits(65535 - 63 - 22 - 1, 'x');
  std::string tooLong = fits + "x";
  const FieldDesc fitting[] = {{FieldKind::Text, 0, 0, 0, 0, 0, 0, nullptr, 1, fits.c_str(), nullptr}};
  const FieldDesc overlong[] = {
      {FieldKind::Text, 0, 0, 0, 0, 0, 0, nullptr, 1, tooLong.c_str(), nullptr}};
  EXPECT_EQ(templateDefSize(layoutOf(fitting)), 65535);
  EXPECT_EQ(templateDefSize(layoutOf(overlong)), std::nullopt);

  FakePlatform sys;
  FakeHeapAllocator heap(sys);
  EXPECT_TRUE(buildTemplateDef(layoutOf(overlong), WINDOW, heap).empty());
  EXPECT_EQ(heap.requests, 0);
  std::span<uint8_t> body = buildTemplateDef(layoutOf(fitting), WINDOW, heap);
  ASSERT_EQ(body.size(), 65535u);
  EXPECT_EQ(body[65533], 'x');
  EXPECT_EQ(body[65534], 0);
  EXPECT_TRUE(sys.release(body.data(), body.size()));
}

// The 0xAA bytes show that nothing outside the strings is touched. From offset 1, "ab" with its
// NUL takes 1 to 3, the null string 4 and the empty one 5, leaving the offset at 6.
TEST(AppendPoolString, WritesTheStringOrOneNul) {
  Bytes body(8, 0xAA);
  size_t offset = 1;
  appendPoolString(body, offset, "ab");
  appendPoolString(body, offset, nullptr);
  appendPoolString(body, offset, "");
  EXPECT_EQ(offset, 6u);
  EXPECT_EQ(body, (Bytes{0xAA, 'a', 'b', 0, 0, 0, 0xAA, 0xAA}));
}

// Offsets are plain numbers here rather than TD_ constants, so the test does not follow a constant
// that moves. Bytes not set below, such as the field count, have to be zero.
TEST(BuildTemplateDef, WithoutFieldsIsTheHeadAlone) {
  Bytes body = build(layoutOf({}), WINDOW);
  Bytes expected(63, 0);
  for (size_t i = 0; i < 3; ++i) putI16(expected, 2 * i, WINDOW.lead[i]);
  putI16(expected, 6, 12);
  putI16(expected, 8, 40);
  for (size_t i = 0; i < 4; ++i) putI16(expected, 10 + 2 * i, WINDOW.tail[i]);
  putI16(expected, 39, -2);
  putI16(expected, 41, UserDefinedTemplate);
  for (size_t i = 0; i < 7; ++i) putI16(expected, 49 + 2 * i, static_cast<int16_t>(i + 1));
  EXPECT_EQ(body, expected);
}

// The pool holds the texts first, then the names, then the select items, whatever the order of the
// fields: the text of the last field lies before the name of the second.
TEST(BuildTemplateDef, LaysDownFieldsThenTextsNamesAndSelectItems) {
  Bytes body = build(layoutOf(MIXED_FIELDS), WINDOW);
  ASSERT_EQ(body.size(), *templateDefSize(layoutOf(MIXED_FIELDS)));
  EXPECT_EQ(getI16(body, TD_FIELD_COUNT), 4);
  // References are stored as 0; the reader finds the strings by walking the pool in the order they
  // were written.
  EXPECT_EQ(getU16(body, TD_FIELDS_REF), 0);
  const size_t second = TD_FIELDS + FIELD_DESC_SIZE;
  Bytes secondField(body.begin() + second, body.begin() + second + FIELD_DESC_SIZE);
  EXPECT_EQ(secondField, (Bytes{1, 0, 4, 0, 0x00, 0x80, 1, 0, 8, 0, 20, 0, 1, 0,
                                0, 0,  // itemsRef
                                1, 0,  // itemCount
                                0, 0, 0, 0}));
  EXPECT_EQ(getI16(body, TD_FIELDS + 2 * FIELD_DESC_SIZE + FD_ITEM_COUNT), 2);
  EXPECT_EQ(getU16(body, TD_FIELDS + 2 * FIELD_DESC_SIZE + FD_ITEMS_REF), 0);

  const size_t poolStart = TD_FIELDS + 4 * FIELD_DESC_SIZE;
  Bytes pool(body.begin() + poolStart, body.end());
  Bytes expected = poolBytes({"Name:", "", "who", "", "Yes", "Say yes", "No", ""});
  expected.resize(expected.size() + 13, 0);  // the input item, counted, not written
  EXPECT_EQ(pool, expected);
}

TEST(BuildTemplateDef, GivesNoneWhenTheAllocatorHasNoBlock) {
  FakePlatform sys;
  sys.failAllocation(1);
  FakeHeapAllocator heap(sys);
  EXPECT_TRUE(buildTemplateDef(layoutOf(MIXED_FIELDS), WINDOW, heap).empty());
  EXPECT_EQ(heap.requests, 1);
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

// A std::string cannot be made from a null pointer, and "(null)" keeps a missing string apart from
// an empty one in the checks.
std::string str(const char* text) { return text == nullptr ? "(null)" : text; }

// Null strings come back empty, and the input item's help is lost. Texts and names stay views into
// `body`, which has to outlive them, while item strings are heap copies that releaseTemplateDef
// gives back.
TEST(ParseTemplateDef, GivesBackWhatWasBuilt) {
  Bytes body = build(layoutOf(MIXED_FIELDS), WINDOW);
  FakePlatform sys;
  ParsedTemplate parsed;
  ASSERT_EQ(parseTemplateDef(sys, body, parsed), ParseResult::Parsed);
  ASSERT_EQ(parsed.fields.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const FieldDesc& in = MIXED_FIELDS[i];
    const ParsedField& out = parsed.fields[i];
    EXPECT_EQ(out.fieldKind, in.fieldKind) << i;
    EXPECT_EQ(out.fieldId, in.fieldId) << i;
    EXPECT_EQ(out.keyFlags, in.keyFlags) << i;
    EXPECT_EQ(out.row, in.row) << i;
    EXPECT_EQ(out.column, in.column) << i;
    EXPECT_EQ(out.width, in.width) << i;
    EXPECT_EQ(out.height, in.height) << i;
    EXPECT_EQ(out.itemCount, in.itemCount) << i;
  }
  EXPECT_EQ(parsed.fields[0].text, "Name:");
  EXPECT_EQ(parsed.fields[0].items, nullptr);
  EXPECT_EQ(parsed.fields[3].text, "");  // the null text
  // Empty but not null: a NUL was found in the pool. A null pointer means that the pool ended
  // before the string, or that the field is unnamed.
  EXPECT_NE(parsed.fields[3].text.data(), nullptr);
  // Texts and names refer into the body.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(parsed.fields[0].text.data()),
            body.data() + TD_FIELDS + 4 * FIELD_DESC_SIZE);

  const ParsedField& input = parsed.fields[1];
  EXPECT_EQ(input.name, "who");
  ASSERT_NE(input.items, nullptr);
  EXPECT_EQ(str(input.items[0].label), "who");
  EXPECT_EQ(str(input.items[0].help), "");  // "Type a name" did not survive

  const ParsedField& select = parsed.fields[2];
  EXPECT_EQ(select.name, "");  // the null name
  ASSERT_NE(select.items, nullptr);
  EXPECT_EQ(str(select.items[0].label), "Yes");
  EXPECT_EQ(str(select.items[0].help), "Say yes");
  EXPECT_EQ(str(select.items[1].label), "No");
  EXPECT_EQ(str(select.items[1].help), "");

  releaseTemplateDef(sys, parsed);
  EXPECT_TRUE(parsed.fields.empty());
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

// The table has room for the stored count of 3, but the name supplies one label, so the other
// entries stay null and a caller must check before reading them.
TEST(ParseTemplateDef, NonSelectFieldsWithSeveralItemsGetOnlyTheFirstFromTheName) {
  const FieldDesc fields[] = {{FieldKind::Input, 2, 0, 0, 0, 0, 0, nullptr, 3, nullptr, "n"}};
  Bytes body = build(layoutOf(fields), WINDOW);
  FakePlatform sys;
  ParsedTemplate parsed;
  ASSERT_EQ(parseTemplateDef(sys, body, parsed), ParseResult::Parsed);
  const ParsedItem* items = parsed.fields[0].items;
  EXPECT_EQ(str(items[0].label), "n");
  EXPECT_EQ(str(items[0].help), "");
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(items[i].label, nullptr);
    EXPECT_EQ(items[i].help, nullptr);
  }
  releaseTemplateDef(sys, parsed);
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

// `length` zero bytes but for the field count, where the body holds it.
Bytes headWithCount(int16_t fieldCount, size_t length) {
  Bytes body(length, 0);
  if (length >= TD_FIELD_COUNT + 2) putI16(body, TD_FIELD_COUNT, fieldCount);
  return body;
}

// The fields fit when the length is at least 63 + 22 x fieldCount, so one needs 85 bytes and two
// need 107. For 32767 the sum is 720937, which cut to 16 bits would be 41 and seem to fit in
// 65535, so it has to be worked out in a wider type.
TEST(ParseTemplateDef, CorruptedWhenTheFieldsDoNotFit) {
  struct {
    int16_t fieldCount;
    size_t length;
    ParseResult result;
    size_t fields;
  } cases[] = {
      {0, 62, ParseResult::Corrupted, 0},
      {0, 63, ParseResult::Parsed, 0},
      {1, 84, ParseResult::Corrupted, 0},
      {1, 85, ParseResult::Parsed, 1},
      {2, 100, ParseResult::Corrupted, 0},
      {2, 106, ParseResult::Corrupted, 0},
      {2, 107, ParseResult::Parsed, 2},
      {32767, 65535, ParseResult::Corrupted, 0},
      // Too short to hold fieldCount at all.
      {0, 46, ParseResult::Corrupted, 0},
      // 63 + 22 x fieldCount is below the length: no fields, nothing made.
      {-1, 50, ParseResult::Parsed, 0},
      {-32768, 63, ParseResult::Parsed, 0},
  };
  for (const auto& c : cases) {
    FakePlatform sys;
    Bytes body = headWithCount(c.fieldCount, c.length);
    ParsedTemplate parsed;
    EXPECT_EQ(parseTemplateDef(sys, body, parsed), c.result) << c.fieldCount << "/" << c.length;
    EXPECT_EQ(parsed.fields.size(), c.fields) << c.fieldCount << "/" << c.length;
    releaseTemplateDef(sys, parsed);
    EXPECT_EQ(sys.liveBlocks(), 0u);
  }
}

// Both stored references get junk, and the pool gets a string that a reader looking for a name
// could find. The id is 0 here; the select in MIXED_FIELDS, id 9, also has a null name but is
// given an empty one.
TEST(ParseTemplateDef, UnnamedFieldsIgnoreTheirStoredReferences) {
  const FieldDesc fields[] = {{FieldKind::Input, 0, 0, 0, 0, 0, 0, nullptr, 1, nullptr, nullptr}};
  Bytes body = build(layoutOf(fields), WINDOW);
  putU16(body, TD_FIELDS + FD_NAME_REF, 0x1234);
  putU16(body, TD_FIELDS + FD_ITEMS_REF, 0x5678);
  body.insert(body.end(), {'x', 0});
  FakePlatform sys;
  ParsedTemplate parsed;
  ASSERT_EQ(parseTemplateDef(sys, body, parsed), ParseResult::Parsed);
  EXPECT_EQ(parsed.fields[0].name.data(), nullptr);
  EXPECT_EQ(parsed.fields[0].items, nullptr);
  EXPECT_EQ(sys.allocationCount(), 1);  // the field array only
  releaseTemplateDef(sys, parsed);
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

// A count of 0 or less for a named field is reported as OutOfMemory, although the heap is not
// exhausted. The parse stops there: the field before keeps its table, the later ones have none,
// and the caller still has to release what was made.
TEST(ParseTemplateDef, ANamedFieldWithoutItemsStopsAsOutOfMemory) {
  const FieldDesc fields[] = {
      {FieldKind::Input, 1, 0, 0, 0, 0, 0, nullptr, 1, nullptr, "a"},
      {FieldKind::Input, 2, 0, 0, 0, 0, 0, nullptr, 1, nullptr, "b"},
      {FieldKind::Input, 3, 0, 0, 0, 0, 0, nullptr, 1, nullptr, "c"},
  };
  for (int16_t itemCount : {0, -1}) {
    Bytes body = build(layoutOf(fields), WINDOW);
    putI16(body, TD_FIELDS + FIELD_DESC_SIZE + FD_ITEM_COUNT, itemCount);
    FakePlatform sys;
    ParsedTemplate parsed;
    EXPECT_EQ(parseTemplateDef(sys, body, parsed), ParseResult::OutOfMemory) << itemCount;
    ASSERT_EQ(parsed.fields.size(), 3u);
    EXPECT_NE(parsed.fields[0].items, nullptr);
    EXPECT_EQ(parsed.fields[1].items, nullptr);
    EXPECT_EQ(parsed.fields[2].items, nullptr);
    releaseTemplateDef(sys, parsed);
    EXPECT_EQ(sys.liveBlocks(), 0u);
  }
}

// One run counts the allocations, then each is made to fail in a run of its own. `parsed` is used
// again in each round, so it is released before the next.
TEST(ParseTemplateDef, OutOfMemoryAtEveryAllocationLeaksNothing) {
  Bytes body = build(layoutOf(MIXED_FIELDS), WINDOW);
  FakePlatform counting;
  ParsedTemplate parsed;
  ASSERT_EQ(parseTemplateDef(counting, body, parsed), ParseResult::Parsed);
  releaseTemplateDef(counting, parsed);
  // Field array; the input's table, label, help; the select's table and
  // four copies.
  const long total = counting.allocationCount();
  ASSERT_EQ(total, 9);

  for (long n = 1; n <= total; ++n) {
    FakePlatform sys;
    sys.failAllocation(n);
    ParseResult result = parseTemplateDef(sys, body, parsed);
    // The field array and the item tables stop the parse; a failed copy is
    // only left out.
    bool stops = n == 1 || n == 2 || n == 5;
    EXPECT_EQ(result, stops ? ParseResult::OutOfMemory : ParseResult::Parsed) << n;
    if (n == 5) {
      EXPECT_NE(parsed.fields[1].items, nullptr);
    }
    if (n == 4) {
      EXPECT_EQ(parsed.fields[1].items[0].help, nullptr);
    }
    // The 7th allocation is the copy of "Say yes". Its 8 bytes are passed over all the same, or
    // the next label would read "Say yes" in place of "No".
    if (n == 7) {
      EXPECT_EQ(parsed.fields[2].items[0].help, nullptr);
      EXPECT_EQ(str(parsed.fields[2].items[1].label), "No");  // the pool moved on
    }
    releaseTemplateDef(sys, parsed);
    EXPECT_EQ(sys.liveBlocks(), 0u) << n;
  }
}

// The mixed body cut short inside its pool, copied so that nothing lies
// behind it.
Bytes mixedCutAt(size_t poolBytes) {
  Bytes body = build(layoutOf(MIXED_FIELDS), WINDOW);
  body.resize(TD_FIELDS + 4 * FIELD_DESC_SIZE + poolBytes);
  body.shrink_to_fit();
  return body;
}

// A string that the body's end cuts off is kept as far as it goes; one that would start at or
// behind the end comes back null.
TEST(ParseTemplateDef, APoolThatEndsEarlyIsNeverReadBeyond) {
  FakePlatform sys;
  ParsedTemplate parsed;

  // Inside "Name:": the text ends at the body end; every later string is
  // missing, and a named field still gets its item with an empty help.
  Bytes inText = mixedCutAt(3);
  ASSERT_EQ(parseTemplateDef(sys, inText, parsed), ParseResult::Parsed);
  EXPECT_EQ(parsed.fields[0].text, "Nam");
  EXPECT_EQ(parsed.fields[3].text.data(), nullptr);
  EXPECT_EQ(parsed.fields[1].name.data(), nullptr);
  EXPECT_EQ(parsed.fields[1].items[0].label, nullptr);
  EXPECT_EQ(str(parsed.fields[1].items[0].help), "");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(parsed.fields[2].items[i].label, nullptr);
    EXPECT_EQ(parsed.fields[2].items[i].help, nullptr);
  }
  releaseTemplateDef(sys, parsed);

  // Inside "Say yes", without its NUL: the help is what the body holds.
  Bytes inHelp = mixedCutAt(6 + 1 + 4 + 1 + 4 + 3);
  // Of the 41 pool bytes 19 are left: "Name:" 6, the null text 1, "who" 4, the null name 1, "Yes"
  // 4 and the 3 of "Say".
  ASSERT_EQ(parseTemplateDef(sys, inHelp, parsed), ParseResult::Parsed);
  EXPECT_EQ(parsed.fields[1].name, "who");
  EXPECT_EQ(str(parsed.fields[2].items[0].label), "Yes");
  EXPECT_EQ(str(parsed.fields[2].items[0].help), "Say");
  EXPECT_EQ(parsed.fields[2].items[1].label, nullptr);
  releaseTemplateDef(sys, parsed);
  EXPECT_EQ(sys.liveBlocks(), 0u);
}

// The built body under a name, its exact bytes copied so that a read
// beyond them shows under the sanitizer.
Bytes namedBody(std::string_view name, size_t length) {
  Bytes body = build(layoutOf(MIXED_FIELDS), WINDOW);
  // No NUL is copied: the builder's zeros behind a shorter name end it, while one of 21 bytes
  // fills its place. A longer one would overwrite the members that follow.
  std::copy(name.begin(), name.end(), body.begin() + TD_NAME);
  body.resize(length);
  body.shrink_to_fit();
  return body;
}

// A number is decoded when both its bytes are there and is 0 otherwise, so a body that ends one
// byte into the columns still gives 12 rows, with 0 columns.
TEST(DecodeTemplateHead, NameWindowAndFieldCountAsFarAsTheBodyGoes) {
  const size_t whole = *templateDefSize(layoutOf(MIXED_FIELDS));
  struct {
    const char* what;
    Bytes body;
    std::string name;
    int16_t rows, columns, fieldCount;
  } cases[] = {
      {"whole", namedBody("FORM", whole), "FORM", 12, 40, 4},
      {"a name of 21 bytes without its NUL", namedBody(std::string(21, 'N'), whole),
       std::string(21, 'N'), 12, 40, 4},
      {"ends behind the window's rows", namedBody("FORM", TD_ROWS + 2), "", 12, 0, 0},
      {"ends inside the columns", namedBody("FORM", TD_COLUMNS + 1), "", 12, 0, 0},
      {"ends inside the name", namedBody("ABCD", TD_NAME + 2), "AB", 12, 40, 0},
      {"ends inside fieldCount", namedBody("FORM", TD_FIELD_COUNT + 1), "FORM", 12, 40, 0},
      {"empty", {}, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    TemplateHead head = decodeTemplateHead(c.body);
    EXPECT_EQ(head.name, c.name) << c.what;
    EXPECT_EQ(head.rows, c.rows) << c.what;
    EXPECT_EQ(head.columns, c.columns) << c.what;
    EXPECT_EQ(head.fieldCount, c.fieldCount) << c.what;
  }
  Bytes negative = namedBody("", whole);
  // Passed on as stored, so a caller that loops or allocates by this count has to deal with
  // negative values.
  putI16(negative, TD_FIELD_COUNT, -1);
  EXPECT_EQ(decodeTemplateHead(negative).fieldCount, -1);
}

TEST(DuplicateString, CopiesIntoABlockOfLengthPlusOne) {
  FakePlatform sys;
  char* copy = duplicateString(sys, "abc");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  EXPECT_TRUE(sys.release(copy, 4));
  // Counted from the platform's first allocation, which was the copy above, so 2 is the next one.
  sys.failAllocation(2);
  EXPECT_EQ(duplicateString(sys, "abc"), nullptr);
}

}  // namespace
}  // namespace fv::test
