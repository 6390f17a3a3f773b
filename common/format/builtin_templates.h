// The forms of the two obsolete database types, which hold no Template
// record of their own: one for the name-and-address type, one for the
// phone-message type. The converter appends them to the databases it
// converts; a reader of a file that was never converted takes its form
// from here. Constant data, read-only, in the in-memory form that
// buildTemplateDef and templateDefSize read.
#pragma once

#include <array>
#include <cstdint>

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

// The field ids of the address form: what its template is built of, and
// what a reader of its records looks a value up by.
namespace addressField {
constexpr int16_t PERSON = 1;
constexpr int16_t COMPANY = 2;
constexpr int16_t ADDRESS = 3;
constexpr int16_t CITY_STATE = 4;
constexpr int16_t ZIP = 5;
constexpr int16_t COMMENTS = 11;
// Each of the three phone lines: its type (a Select field), area code,
// number and extension.
struct Phone {
  int16_t type;
  int16_t areaCode;
  int16_t number;
  int16_t extension;
};
constexpr std::array<Phone, 3> PHONES{{{7, 8, 9, 10}, {23, 24, 25, 26}, {27, 28, 29, 30}}};
}  // namespace addressField

}  // namespace fv
