/*
 * Lists a template record and, under -d, reads its body and prints the form field by field.
 * listTemplateRecord decides how far the listing goes, readAndDump insists on a whole body, and
 * dumpTemplateDef decodes the head, parses the fields and prints them in their order. Each step
 * prints straight to the platform, so what came out before a failure stays in the listing.
 */
#include "sweep/list_template.h"

#include "common/format/template_def.h"
#include "common/text/format.h"
#include "sweep/listing_line.h"
#include "sweep/record_handlers.h"

namespace fv {
namespace {

const char* typeText(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text: return "TEXT";
    case FieldKind::Input: return "INPUT";
    case FieldKind::Select: return "SELECT";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so such a value
  // falls through to here.
  return "UNKNOWN";
}

const char* keySuffix(uint16_t keyFlags) {
  return (keyFlags & KEY_PART_BIT) != 0 ? ", This field is part of the key." : "";
}

void printItems(Platform& sys, const ParsedField& field) {
  for (int16_t i = 0; i < field.itemCount; ++i) {
    const ParsedItem& item = field.items[i];
    // Numbers shown to the user start at 1: items[0] prints as "Hmitem #:1".
    print(sys, "Hmitem #:%d\n", static_cast<int16_t>(i + 1));
    if (item.label != nullptr) print(sys, "Label: \"%s\"\n", item.label);
    if (item.help != nullptr) print(sys, "Help: \"%s\"\n", item.help);
  }
}

void printField(Platform& sys, int16_t number, const ParsedField& field) {
  print(sys, "Field #:%d, Field id #:%d, Type: %s%s\n", number, field.fieldId,
        typeText(field.fieldKind), keySuffix(field.keyFlags));
  print(sys, "Base row: %d, Base column: %d, Field width: %d, Field height: %d\n", field.row,
        field.column, field.width, field.height);
  if (field.fieldId != 0) print(sys, "Field name: \"%s\"\n", field.name);
  if (field.items != nullptr) printItems(sys, field);
  if (field.fieldKind == FieldKind::Text) print(sys, "Text: \"%s\"\n", field.text);
  print(sys, "\n");
}

// Reads the whole body into the buffer and lists it.
void readAndDump(SweepContext& ctx, RecordCursor& record, uint8_t* buffer) {
  const RecordHeader& header = record.header();
  // readBody also writes a NUL at buffer[length], so the buffer must hold length + 1 bytes. Any
  // other count, short or failed, drops the whole dump.
  if (readBody(record, buffer) != header.length) {
    print(ctx.sys, " ** couldn't read key value for id%04lx **\n", header.id);
    return;
  }
  dumpTemplateDef(ctx.sys, std::span<const uint8_t>(buffer, header.length));
}

}  // namespace

void dumpTemplateDef(Platform& sys, std::span<const uint8_t> body) {
  // The head is decoded apart from the fields, so name and window are printed even for a
  // definition that the parse below reports as corrupted.
  TemplateHead head = decodeTemplateHead(body);
  print(sys, "Template name: \"%s\"\n", head.name);
  print(sys, "Window rows: %d, Window columns: %d\tNumber of fields: %d\n\n", head.rows,
        head.columns, head.fieldCount);
  ParsedTemplate parsed;
  switch (parseTemplateDef(sys, body, parsed)) {
    case ParseResult::Corrupted:
      print(sys, "\nError: This template definition is corrupted.\n");
      return;
    case ParseResult::OutOfMemory:
      // No field at all, and no word to the user about it.
      break;
    case ParseResult::Parsed:
      for (size_t i = 0; i < parsed.fields.size(); ++i)
        printField(sys, static_cast<int16_t>(i + 1), parsed.fields[i]);
      break;
  }
  releaseTemplateDef(sys, parsed);
}

void listTemplateRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer) {
  if (ctx.flags.quiet) return;
  printRecordLine(ctx, RecordTag::Template, record.header());
  // The buffer matters only past this test: without -d a null one is no error, and the record line
  // is the whole listing.
  if (!ctx.flags.dumpTemplates) return;
  if (buffer == nullptr) {
    print(ctx.sys, " ** no memory available for key for id:%04lx**\n", record.header().id);
    return;
  }
  readAndDump(ctx, record, buffer);
}

}  // namespace fv
