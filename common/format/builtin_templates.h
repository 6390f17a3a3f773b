// The forms of the two obsolete database types, which hold no Template
// record of their own: one for the name-and-address type, one for the
// phone-message type. The converter appends them to the databases it
// converts; a reader of a file that was never converted takes its form
// from here. Constant data, read-only, in the in-memory form that
// buildTemplateDef and templateDefSize read.
#pragma once

#include <array>

#include "common/format/template_def.h"

namespace fv {

struct BuiltinTemplate {
  TemplateLayout layout;
  TemplateWindow window;
};

// For NameAndAddress databases: 30 fields, a body of 1596 bytes.
extern const BuiltinTemplate addressTemplate;
// For PhoneMessage databases: 32 fields, a body of 1507 bytes.
extern const BuiltinTemplate messagesTemplate;

// The four choices of every Select field of both forms.
extern const std::array<MenuItem, 4> phoneTypeItems;

}  // namespace fv
