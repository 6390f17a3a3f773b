/*
 * Builds the body of a template record from a layout and window, and parses such a body back into
 * fields and menu items. A body is a fixed head, an array of field descriptors and a pool of
 * NUL-terminated strings. The pool stores no offsets, so a string is identified only by its turn:
 * writer and reader both go through the fields once for texts, again for names, and then for
 * Select items. Building sizes the block first and then fills it. Parsing allocates its tables
 * from the Platform, and releaseTemplateDef gives them back, also after a parse that ran out of
 * memory.
 */
#include "common/format/template_def.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/format/bytes.h"

namespace fv {
namespace {

// The largest body length a record header can declare.
constexpr size_t MAX_BODY_LENGTH = 0xFFFF;

size_t lengthOf(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

// The count is signed, and a negative one cast to size_t would become a huge span, so zero and
// below give no fields.
std::span<const FieldDesc> fieldsOf(const TemplateLayout& layout) {
  if (layout.fieldCount <= 0) return {};
  return {layout.fieldsRef, static_cast<size_t>(layout.fieldCount)};
}

// A null table holds no items, whatever itemCount says.
std::span<const MenuItem> itemsOf(const FieldDesc& field) {
  if (field.itemsRef == nullptr || field.itemCount <= 0) return {};
  return {field.itemsRef, static_cast<size_t>(field.itemCount)};
}

bool hasItems(const FieldDesc& field) {
  return field.fieldKind == FieldKind::Input || field.fieldKind == FieldKind::Select;
}

// What one field adds to the pool as counted: Input items are counted
// although they are never written.
size_t poolBytesOf(const FieldDesc& field) {
  size_t bytes = 0;
  if (field.fieldId != 0) bytes += lengthOf(field.nameRef) + 1;
  if (field.fieldKind == FieldKind::Text) bytes += lengthOf(field.textRef) + 1;
  if (hasItems(field)) {
    for (const MenuItem& item : itemsOf(field))
      bytes += lengthOf(item.label) + lengthOf(item.help) + 2;
  }
  return bytes;
}

void putWords(std::span<uint8_t> body, size_t offset, std::span<const int16_t> words) {
  for (int16_t word : words) {
    putI16(body, offset, word);
    offset += 2;
  }
}

void writeWindow(std::span<uint8_t> body, const TemplateWindow& window) {
  putWords(body, TD_WINDOW, window.lead);
  putI16(body, TD_ROWS, window.rows);
  putI16(body, TD_COLUMNS, window.columns);
  putWords(body, TD_WINDOW_TAIL, window.tail);
}

// The fieldsRef slot stays 0, as do all reference slots.
void writeLayout(std::span<uint8_t> body, const TemplateLayout& layout) {
  putWords(body, TD_LAYOUT, layout.lead);
  putI16(body, TD_FIELD_COUNT, layout.fieldCount);
  putWords(body, TD_LAYOUT_TAIL, layout.tail);
}

void writeFieldDesc(std::span<uint8_t> body, size_t offset, const FieldDesc& field) {
  putI16(body, offset + FD_KIND, static_cast<int16_t>(field.fieldKind));
  putI16(body, offset + FD_ID, field.fieldId);
  putU16(body, offset + FD_KEY_FLAGS, field.keyFlags);
  putI16(body, offset + FD_ROW, field.row);
  putI16(body, offset + FD_COLUMN, field.column);
  putI16(body, offset + FD_WIDTH, field.width);
  putI16(body, offset + FD_HEIGHT, field.height);
  putI16(body, offset + FD_ITEM_COUNT, field.itemCount);
}

// Three passes, because the pool is grouped by sort of string and not by field. Changing their
// order changes the format, and parseTemplateDef must then change with it. The offset is a local
// copy which each appendPoolString call moves on.
void appendPool(std::span<uint8_t> body, size_t offset, std::span<const FieldDesc> fields) {
  for (const FieldDesc& field : fields) {
    if (field.fieldKind == FieldKind::Text) appendPoolString(body, offset, field.textRef);
  }
  for (const FieldDesc& field : fields) {
    if (field.fieldId != 0) appendPoolString(body, offset, field.nameRef);
  }
  for (const FieldDesc& field : fields) {
    if (field.fieldKind != FieldKind::Select) continue;
    for (const MenuItem& item : itemsOf(field)) {
      appendPoolString(body, offset, item.label);
      appendPoolString(body, offset, item.help);
    }
  }
}

// A word of the head, or 0 where the body ends before it.
int16_t headWord(std::span<const uint8_t> body, size_t offset) {
  return offset + 2 <= body.size() ? getI16(body, offset) : 0;
}

std::string_view templateName(std::span<const uint8_t> body) {
  // A body that ends before the name gives an empty name, and one that ends within it gives the
  // part that is there. Without a NUL the name fills the whole clipped field.
  if (body.size() <= TD_NAME) return {};
  std::span<const uint8_t> field =
      body.subspan(TD_NAME, std::min(TEMPLATE_NAME_SIZE, body.size() - TD_NAME));
  size_t length = static_cast<size_t>(std::find(field.begin(), field.end(), 0) - field.begin());
  return {reinterpret_cast<const char*>(field.data()), length};
}

// Reads the pool's strings one after the other, never beyond the body.
class PoolReader {
 public:
  PoolReader(std::span<const uint8_t> body, size_t start) : body_(body), position_(start) {}

  // The next string up to its NUL or the body end; a view with null data()
  // once the pool is used up.
  std::string_view next() {
    if (position_ >= body_.size()) return {};
    std::span<const uint8_t> rest = body_.subspan(position_);
    size_t length = static_cast<size_t>(std::find(rest.begin(), rest.end(), 0) - rest.begin());
    // The step covers the NUL too, but an unterminated last string has none: with "ab" as the
    // final two bytes, length + 1 is 3 and the minimum of 2 stops exactly at the body's end.
    position_ += std::min(length + 1, rest.size());
    return {reinterpret_cast<const char*>(rest.data()), length};
  }

 private:
  std::span<const uint8_t> body_;
  size_t position_;
};

// Does no bounds check of its own: the whole descriptor must lie inside the body, which
// parseTemplateDef ensures by checking poolStart before it calls makeFields.
ParsedField decodeField(std::span<const uint8_t> body, size_t offset) {
  ParsedField field;
  field.fieldKind = static_cast<FieldKind>(getI16(body, offset + FD_KIND));
  field.fieldId = getI16(body, offset + FD_ID);
  field.keyFlags = getU16(body, offset + FD_KEY_FLAGS);
  field.row = getI16(body, offset + FD_ROW);
  field.column = getI16(body, offset + FD_COLUMN);
  field.width = getI16(body, offset + FD_WIDTH);
  field.height = getI16(body, offset + FD_HEIGHT);
  field.itemCount = getI16(body, offset + FD_ITEM_COUNT);
  return field;
}

bool makeFields(Platform& sys, std::span<const uint8_t> body, size_t count,
                ParsedTemplate& parsed) {
  auto* fields = static_cast<ParsedField*>(sys.allocate(count * sizeof(ParsedField)));
  if (fields == nullptr) return false;
  std::uninitialized_value_construct_n(fields, count);
  // Handed to parsed before any later step can fail, so that releaseTemplateDef can find the array
  // and whatever item tables were made by then.
  parsed.fields = {fields, count};
  for (size_t i = 0; i < count; ++i)
    parsed.fields[i] = decodeField(body, TD_FIELDS + i * FIELD_DESC_SIZE);
  return true;
}

char* copyIfPresent(Platform& sys, std::string_view text) {
  // Keeps a string missing from the pool (null) apart from one that is there but empty, which gets
  // a one-byte copy. A failed allocation also gives null, and the parse goes on regardless.
  return text.data() == nullptr ? nullptr : duplicateString(sys, text);
}

// A table of itemCount empty entries; false when the heap has none or the
// count is 0 or less, which stops the parse alike.
bool makeItemTable(Platform& sys, ParsedField& field) {
  if (field.itemCount <= 0) return false;
  size_t count = static_cast<size_t>(field.itemCount);
  auto* items = static_cast<ParsedItem*>(sys.allocate(count * sizeof(ParsedItem)));
  if (items == nullptr) return false;
  // Starts each entry out empty, so releasing the table is sound even where a string was not
  // filled in.
  std::uninitialized_value_construct_n(items, count);
  field.items = items;
  return true;
}

// The pool moves past both strings of an entry also when a copy fails.
void readSelectItems(Platform& sys, ParsedField& field, PoolReader& pool) {
  for (ParsedItem& item : std::span(field.items, static_cast<size_t>(field.itemCount))) {
    item.label = copyIfPresent(sys, pool.next());
    item.help = copyIfPresent(sys, pool.next());
  }
}

// Fields other than Select keep no items in the pool: their one item is
// made from the field's name.
void itemFromName(Platform& sys, ParsedField& field) {
  // Entry 0 exists because makeItemTable refuses counts below 1. When itemCount is larger, the
  // entries behind it stay empty.
  field.items[0].label = copyIfPresent(sys, field.name);
  field.items[0].help = duplicateString(sys, "");
}

bool makeItemTables(Platform& sys, std::span<ParsedField> fields, PoolReader& pool) {
  for (ParsedField& field : fields) {
    if (field.fieldId == 0) continue;
    if (!makeItemTable(sys, field)) return false;
    if (field.fieldKind == FieldKind::Select)
      readSelectItems(sys, field, pool);
    else
      itemFromName(sys, field);
  }
  return true;
}

void releaseString(Platform& sys, char* text) {
  // The size is worked out again from the text, so it matches the allocation in duplicateString
  // only while the string keeps its length. Pool strings end at their first NUL and so hold none
  // inside.
  if (text != nullptr) sys.release(text, std::strlen(text) + 1);
}

void releaseItems(Platform& sys, ParsedField& field) {
  if (field.items == nullptr) return;
  // The table's size comes from itemCount, which therefore must not change between the parse and
  // the release.
  std::span items(field.items, static_cast<size_t>(field.itemCount));
  for (ParsedItem& item : items) {
    releaseString(sys, item.label);
    releaseString(sys, item.help);
  }
  sys.release(field.items, items.size_bytes());
  field.items = nullptr;
}

}  // namespace

// Unlike parseTemplateDef, accepts a body of any length: what is cut off reads as 0 or as an empty
// name. The name is a view into body.
TemplateHead decodeTemplateHead(std::span<const uint8_t> body) {
  return {templateName(body), headWord(body, TD_ROWS), headWord(body, TD_COLUMNS),
          headWord(body, TD_FIELD_COUNT)};
}

std::optional<uint16_t> templateDefSize(const TemplateLayout& layout) {
  std::span<const FieldDesc> fields = fieldsOf(layout);
  size_t size = TEMPLATE_HEAD_SIZE + FIELD_DESC_SIZE * fields.size();
  for (const FieldDesc& field : fields) size += poolBytesOf(field);
  // The sum is kept in size_t and checked before it is narrowed: 65535 still fits, while 65536
  // would turn into 0 as a uint16_t.
  if (size > MAX_BODY_LENGTH) return std::nullopt;
  return static_cast<uint16_t>(size);
}

// The body needs room for the text and its NUL from offset on. "Hi" at offset 100 puts its NUL at
// 102 and leaves offset at 103; a null text writes just the NUL, which keeps the turn of the
// strings behind it.
void appendPoolString(std::span<uint8_t> body, size_t& offset, const char* text) {
  std::string_view view = text == nullptr ? "" : text;
  std::copy(view.begin(), view.end(), body.subspan(offset, view.size()).begin());
  body[offset + view.size()] = 0;
  offset += view.size() + 1;
}

// An empty span means either that the layout is too large for a record or that the allocator had
// no memory. Otherwise the span covers the allocator's block.
std::span<uint8_t> buildTemplateDef(const TemplateLayout& layout, const TemplateWindow& window,
                                    BlockAllocator& allocator) {
  std::optional<uint16_t> size = templateDefSize(layout);
  if (!size) return {};
  // Zeroed memory matters here: the space counted for Input items is left unwritten at the end of
  // the pool and goes out as zeros.
  uint8_t* block = allocator.allocateZeroed(*size);
  if (block == nullptr) return {};
  std::span<uint8_t> body(block, *size);
  writeWindow(body, window);
  // The templateName stays all zero: built templates are unnamed.
  writeLayout(body, layout);
  std::span<const FieldDesc> fields = fieldsOf(layout);
  for (size_t i = 0; i < fields.size(); ++i)
    writeFieldDesc(body, TD_FIELDS + i * FIELD_DESC_SIZE, fields[i]);
  appendPool(body, TD_FIELDS + fields.size() * FIELD_DESC_SIZE, fields);
  return body;
}

char* duplicateString(Platform& sys, std::string_view text) {
  auto* copy = static_cast<char*>(sys.allocate(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  return copy;
}

ParseResult parseTemplateDef(Platform& sys, std::span<const uint8_t> body,
                             ParsedTemplate& parsed) {
  // Overwrites what parsed held without releasing it, so a used one must go through
  // releaseTemplateDef first.
  parsed = {};
  if (body.size() < TD_FIELD_COUNT + 2) return ParseResult::Corrupted;
  int32_t fieldCount = getI16(body, TD_FIELD_COUNT);
  // In 32 bits, so that no fieldCount can wrap it round.
  int32_t poolStart = static_cast<int32_t>(TEMPLATE_HEAD_SIZE) +
                      static_cast<int32_t>(FIELD_DESC_SIZE) * fieldCount;
  // Also proves that every descriptor lies inside the body, which makeFields relies on. A negative
  // count makes poolStart small, passes here and ends as a template without fields.
  if (poolStart > static_cast<int32_t>(body.size())) return ParseResult::Corrupted;
  if (fieldCount <= 0) return ParseResult::Parsed;
  if (!makeFields(sys, body, static_cast<size_t>(fieldCount), parsed))
    return ParseResult::OutOfMemory;
  PoolReader pool(body, static_cast<size_t>(poolStart));
  // Texts come first in the pool, so all of them must be taken before the first name. With a Text
  // field of id 0 holding "Hi" and an Input field named "City", the pool reads "Hi", "City". These
  // strings are views, so body must stay alive as long as they are used.
  for (ParsedField& field : parsed.fields) {
    if (field.fieldKind == FieldKind::Text) field.text = pool.next();
  }
  for (ParsedField& field : parsed.fields) {
    if (field.fieldId != 0) field.name = pool.next();
  }
  if (!makeItemTables(sys, parsed.fields, pool)) return ParseResult::OutOfMemory;
  return ParseResult::Parsed;
}

void releaseTemplateDef(Platform& sys, ParsedTemplate& parsed) {
  // The item tables go first, since they are reached through the field array released next.
  // Resetting parsed at the end makes a second call harmless.
  for (ParsedField& field : parsed.fields) releaseItems(sys, field);
  if (!parsed.fields.empty()) sys.release(parsed.fields.data(), parsed.fields.size_bytes());
  parsed = {};
}

}  // namespace fv
