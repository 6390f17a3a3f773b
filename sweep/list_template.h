// The listing of a template record's form definition, field by field.
#pragma once

#include <cstdint>
#include <span>

#include "common/platform/platform.h"

namespace fv {

// Prints the template's name and window, then every field with its place,
// name, items and text. `body` is the record's body of its declared length;
// nothing beyond it is read, also when the body is damaged or too short.
void dumpTemplateDef(Platform& sys, std::span<const uint8_t> body);

}  // namespace fv
