// The listing of a template record's form definition, field by field.
#pragma once

#include <cstdint>
#include <span>

#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/platform/platform.h"
#include "sweep/sweep_context.h"

namespace fv {

// The handler of template records in the cleaner's walk, by the rules of
// record_handlers.h: the TEMP line and, under -d, the form definition.
void listTemplateRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer);

// Prints the template's name and window, then every field with its place,
// name, items and text. `body` is the record's body of its declared length;
// nothing beyond it is read, also when the body is damaged or too short.
void dumpTemplateDef(Platform& sys, std::span<const uint8_t> body);

}  // namespace fv
