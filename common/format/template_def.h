// Template definitions: the form of a template database, in memory and as
// the body of a Template record.
//
//   TemplateDef body
//   +0    9 words   TemplateWindow (+6 rows, +8 columns)
//   +18   21 bytes  templateName, NUL-terminated, rest zero
//   +39   12 words  TemplateLayout (+45 fieldCount, +47 fieldsRef)
//   +63   fieldCount x 22 bytes, the FieldDesc array
//   ...   string pool: texts of Text fields, names of fields with a
//         nonzero fieldId, label and help of every item of Select fields;
//         zero bytes behind them up to the body length
//
//   FieldDesc (22 bytes)
//   +0  fieldKind   +6  row      +12 height     +18 textRef
//   +2  fieldId     +8  column   +14 itemsRef   +20 nameRef
//   +4  keyFlags    +10 width    +16 itemCount
//
// The reference slots (fieldsRef, itemsRef, textRef, nameRef) point at
// memory only while a definition is held in memory; in a file they are 0
// and no reader follows them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

constexpr size_t TEMPLATE_HEAD_SIZE = 63;
constexpr size_t FIELD_DESC_SIZE = 22;
constexpr size_t TEMPLATE_NAME_SIZE = 21;
constexpr uint16_t KEY_PART_BIT = 0x8000;

constexpr size_t TD_WINDOW = 0;
constexpr size_t TD_ROWS = 6;
constexpr size_t TD_COLUMNS = 8;
constexpr size_t TD_WINDOW_TAIL = 10;
constexpr size_t TD_NAME = 18;
constexpr size_t TD_LAYOUT = 39;
constexpr size_t TD_FIELD_COUNT = 45;
constexpr size_t TD_FIELDS_REF = 47;
constexpr size_t TD_LAYOUT_TAIL = 49;
constexpr size_t TD_FIELDS = TEMPLATE_HEAD_SIZE;

constexpr size_t FD_KIND = 0;
constexpr size_t FD_ID = 2;
constexpr size_t FD_KEY_FLAGS = 4;
constexpr size_t FD_ROW = 6;
constexpr size_t FD_COLUMN = 8;
constexpr size_t FD_WIDTH = 10;
constexpr size_t FD_HEIGHT = 12;
constexpr size_t FD_ITEMS_REF = 14;
constexpr size_t FD_ITEM_COUNT = 16;
constexpr size_t FD_TEXT_REF = 18;
constexpr size_t FD_NAME_REF = 20;

enum class FieldKind : int16_t { Text = 0, Input = 1, Select = 2 };

// One entry of a field's item table; a null string is absent.
struct MenuItem {
  const char* label;
  const char* help;
};

struct FieldDesc {
  FieldKind fieldKind;
  int16_t fieldId;  // 0: no name and no item table
  uint16_t keyFlags;
  int16_t row;
  int16_t column;
  int16_t width;
  int16_t height;
  const MenuItem* itemsRef;  // itemCount entries, or null
  int16_t itemCount;
  const char* textRef;  // text of a Text field, or null
  const char* nameRef;  // or null
};

// Words 0-2 and 5-8 are carried unchanged; nothing interprets them.
struct TemplateWindow {
  std::array<int16_t, 3> lead;
  int16_t rows;
  int16_t columns;
  std::array<int16_t, 4> tail;
};

// Words 0-2 and 5-11 are carried unchanged; nothing interprets them.
struct TemplateLayout {
  std::array<int16_t, 3> lead;
  int16_t fieldCount;
  const FieldDesc* fieldsRef;  // fieldCount entries
  std::array<int16_t, 7> tail;
};

// Where buildTemplateDef takes its block from. The caller gives the block
// back to the same allocator.
class BlockAllocator {
 public:
  // n zero bytes, or null when there is no such block.
  virtual uint8_t* allocateZeroed(uint16_t n) = 0;

 protected:
  ~BlockAllocator() = default;
};

// The body length of the definition: the head, the FieldDesc array, every
// text and name counted with its NUL (a null string as one NUL), and label
// plus help with their NULs for every item of Input and Select fields,
// although Input items are never written. None when it passes 65535, the
// largest length a record can declare. A fieldCount of 0 or less counts
// no fields.
std::optional<uint16_t> templateDefSize(const TemplateLayout& layout);

// Copies the string and its NUL into the body at offset, or one NUL for a
// null string, and moves offset behind it.
void appendPoolString(std::span<uint8_t> body, size_t& offset, const char* text);

// A new body of templateDefSize bytes from the allocator, the template
// unnamed, the reference slots 0, the pool written and zero bytes behind
// it. Empty when the size is refused (the allocator is not asked) or the
// allocator has no block.
std::span<uint8_t> buildTemplateDef(const TemplateLayout& layout, const TemplateWindow& window,
                                    BlockAllocator& allocator);

// A copy of the text with a NUL behind it, in a block of its length + 1
// from the platform heap; null when the heap is exhausted.
char* duplicateString(Platform& sys, std::string_view text);

// The head of a body as a listing names it, read before any check: a word
// that the body ends before is 0, and the name ends at its NUL, at its 21
// bytes or at the end of the body, whichever comes first.
struct TemplateHead {
  std::string_view name;
  int16_t rows = 0;
  int16_t columns = 0;
  int16_t fieldCount = 0;
};

TemplateHead decodeTemplateHead(std::span<const uint8_t> body);

// The parsed form of a body read from a file.
//
// Texts and names point into the body, which must outlive the parsed form.
// A string that runs into the end of the body without a NUL ends at the
// body end; a string expected after the pool has run out is missing: a view
// with a null data(), and an item built from it lacks that label or help.
struct ParsedItem {
  char* label = nullptr;  // own copies, or null
  char* help = nullptr;
};

struct ParsedField {
  FieldKind fieldKind = FieldKind::Text;
  int16_t fieldId = 0;
  uint16_t keyFlags = 0;
  int16_t row = 0;
  int16_t column = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t itemCount = 0;
  std::string_view text;        // Text fields only
  std::string_view name;        // fields with a nonzero fieldId only
  ParsedItem* items = nullptr;  // itemCount entries; fields with a nonzero fieldId
};

struct ParsedTemplate {
  std::span<ParsedField> fields;
};

enum class ParseResult { Parsed, Corrupted, OutOfMemory };

// Parses the body, taking the field array, the item tables and the label
// and help copies from the platform heap.
//   Corrupted: the FieldDesc array does not fit in the body (or the body is
//     too short to hold fieldCount); nothing is made.
//   OutOfMemory: the field array or an item table could not be had, or a
//     field with a nonzero fieldId has an itemCount of 0 or less; what was
//     made so far is in parsed for releaseTemplateDef, and the fields from
//     the one that stopped the parse on have no item table.
// A label or help copy that fails is left out of its item, and the parse
// goes on.
ParseResult parseTemplateDef(Platform& sys, std::span<const uint8_t> body, ParsedTemplate& parsed);

// Gives back everything parseTemplateDef made and empties parsed.
void releaseTemplateDef(Platform& sys, ParsedTemplate& parsed);

}  // namespace fv
