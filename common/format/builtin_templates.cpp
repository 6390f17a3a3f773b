#include "common/format/builtin_templates.h"

#include <iterator>

#include "common/format/record.h"

namespace fv {

constexpr std::array<MenuItem, 4> phoneTypeItems{{
    {"Home", "This is the person's HOME phone number"},
    {"Office", "This is the person's OFFICE phone number"},
    {"Data", "This is the person's DATA phone number"},
    {"Other", "None of the above"},
}};

namespace {

constexpr uint16_t KEY = KEY_PART_BIT;
constexpr uint16_t NOT_KEY = 0;

// The one item of an Input field: an empty label and the field's help. Its
// strings never reach the file, but they make up the record's length.
using InputHelp = MenuItem[1];

constexpr InputHelp LAST_NAME_HELP = {{"", "Last name first or first name first - just be consistent"}};
constexpr InputHelp COMPANY_HELP = {{"", "Company or Organization Name"}};
constexpr InputHelp STREET_HELP = {{"", "Street address"}};
constexpr InputHelp CITY_HELP = {{"", "City and State"}};
constexpr InputHelp ZIP_HELP = {{"", "ZIP Code"}};
constexpr InputHelp AREA_CODE_HELP = {{"", "Area Code"}};
constexpr InputHelp PHONE_NUMBER_HELP = {{"", "Phone Number"}};
constexpr InputHelp EXTENSION_HELP = {{"", "Extension"}};
constexpr InputHelp COMMENTS_HELP = {{"", "Enter any comments you want stored about this record"}};
constexpr InputHelp MESSAGE_DATE_HELP = {{"", "Message Date"}};
constexpr InputHelp MESSAGE_TIME_HELP = {{"", "Message Time"}};
constexpr InputHelp YES_NO_HELP = {{"", "Yes or No"}};
constexpr InputHelp MESSAGE_HELP = {{"", "Enter any message that the caller wants transmitted"}};
constexpr InputHelp TAKEN_BY_HELP = {
    {"", "Enter the name or initials of the person who took this message"}};

// The three patterns every field of both forms follows. Text fields carry
// an itemCount of 1 although they have no items.
constexpr FieldDesc textField(int16_t row, int16_t column, const char* text) {
  return {FieldKind::Text, 0, NOT_KEY, row, column, 0, 0, nullptr, 1, text, nullptr};
}

constexpr FieldDesc inputField(int16_t fieldId, uint16_t keyFlags, int16_t row, int16_t column,
                               int16_t width, int16_t height, const InputHelp& help) {
  return {FieldKind::Input, fieldId, keyFlags, row, column, width, height, help, 1, nullptr, nullptr};
}

constexpr FieldDesc selectField(int16_t fieldId, int16_t row, int16_t column) {
  return {FieldKind::Select, fieldId, NOT_KEY, row, column, 1, 1,
          phoneTypeItems.data(), static_cast<int16_t>(phoneTypeItems.size()), nullptr, nullptr};
}

// Three phone lines (rows 6 to 8), each a phone type, an area code inside
// the "(   )", a number and an extension behind "Ext:".
constexpr FieldDesc ADDRESS_FIELDS[] = {
    textField(1, 1, "Person:"),
    textField(2, 1, "Company:"),
    textField(3, 1, "Address:"),
    textField(5, 1, "City,St:"),
    textField(5, 30, "ZIP:"),
    textField(6, 10, "(   )"),
    textField(6, 26, "Ext:"),
    textField(7, 10, "(   )"),
    textField(7, 26, "Ext:"),
    textField(8, 10, "(   )"),
    textField(8, 26, "Ext:"),
    textField(9, 1, "Comments:"),
    inputField(addressField::PERSON, KEY, 1, 10, 30, 1, LAST_NAME_HELP),
    inputField(addressField::COMPANY, KEY, 2, 10, 30, 1, COMPANY_HELP),
    inputField(addressField::ADDRESS, NOT_KEY, 3, 10, 30, 2, STREET_HELP),
    inputField(addressField::CITY_STATE, NOT_KEY, 5, 10, 18, 1, CITY_HELP),
    inputField(addressField::ZIP, NOT_KEY, 5, 35, 5, 1, ZIP_HELP),
    selectField(addressField::PHONES[0].type, 6, 1),
    inputField(addressField::PHONES[0].areaCode, NOT_KEY, 6, 11, 3, 1, AREA_CODE_HELP),
    inputField(addressField::PHONES[0].number, NOT_KEY, 6, 16, 8, 1, PHONE_NUMBER_HELP),
    inputField(addressField::PHONES[0].extension, NOT_KEY, 6, 31, 4, 1, EXTENSION_HELP),
    selectField(addressField::PHONES[1].type, 7, 1),
    inputField(addressField::PHONES[1].areaCode, NOT_KEY, 7, 11, 3, 1, AREA_CODE_HELP),
    inputField(addressField::PHONES[1].number, NOT_KEY, 7, 16, 8, 1, PHONE_NUMBER_HELP),
    inputField(addressField::PHONES[1].extension, NOT_KEY, 7, 31, 4, 1, EXTENSION_HELP),
    selectField(addressField::PHONES[2].type, 8, 1),
    inputField(addressField::PHONES[2].areaCode, NOT_KEY, 8, 11, 3, 1, AREA_CODE_HELP),
    inputField(addressField::PHONES[2].number, NOT_KEY, 8, 16, 8, 1, PHONE_NUMBER_HELP),
    inputField(addressField::PHONES[2].extension, NOT_KEY, 8, 31, 4, 1, EXTENSION_HELP),
    inputField(addressField::COMMENTS, NOT_KEY, 10, 1, 39, 4, COMMENTS_HELP),
};

// The caller's name is entered twice (fields 16 and 17, both keys) and the
// taker's once (32), all under fieldId 1. The six one-character answers
// sit inside the "( )" of the texts beside them.
constexpr FieldDesc MESSAGES_FIELDS[] = {
    textField(1, 1, "FOR:"),
    textField(1, 38, "DATE:"),
    textField(1, 57, "TIME:"),
    textField(3, 1, "WHO:"),
    textField(4, 1, "OF:"),
    textField(6, 10, "(   )"),
    textField(6, 26, "Ext:"),
    textField(3, 38, "( ) TELEPHONED"),
    textField(4, 38, "( ) RETURNED YOUR CALL"),
    textField(5, 38, "( ) PLEASE CALL"),
    textField(6, 38, "( ) WILL CALL AGAIN"),
    textField(7, 38, "( ) CAME TO SEE YOU"),
    textField(8, 38, "( ) WANTS TO SEE YOU"),
    textField(9, 30, "MESSAGE"),
    textField(15, 1, "TAKEN BY:"),
    inputField(1, KEY, 1, 6, 30, 1, LAST_NAME_HELP),
    inputField(1, KEY, 3, 6, 30, 1, LAST_NAME_HELP),
    inputField(12, KEY, 1, 44, 11, 1, MESSAGE_DATE_HELP),
    inputField(13, KEY, 1, 63, 8, 1, MESSAGE_TIME_HELP),
    inputField(2, NOT_KEY, 4, 6, 30, 1, COMPANY_HELP),
    selectField(7, 6, 1),
    inputField(8, NOT_KEY, 6, 11, 3, 1, AREA_CODE_HELP),
    inputField(9, NOT_KEY, 6, 16, 8, 1, PHONE_NUMBER_HELP),
    inputField(10, NOT_KEY, 6, 31, 4, 1, EXTENSION_HELP),
    inputField(31, NOT_KEY, 3, 39, 1, 1, YES_NO_HELP),
    inputField(32, NOT_KEY, 4, 39, 1, 1, YES_NO_HELP),
    inputField(33, NOT_KEY, 5, 39, 1, 1, YES_NO_HELP),
    inputField(34, NOT_KEY, 6, 39, 1, 1, YES_NO_HELP),
    inputField(35, NOT_KEY, 7, 39, 1, 1, YES_NO_HELP),
    inputField(36, NOT_KEY, 8, 39, 1, 1, YES_NO_HELP),
    inputField(11, NOT_KEY, 10, 1, 70, 4, MESSAGE_HELP),
    inputField(1, NOT_KEY, 15, 10, 30, 1, TAKEN_BY_HELP),
};

// Layout words 0 to 2 of both forms, carried into the record as they are;
// word 1 holds the number of the user-defined template type.
constexpr std::array<int16_t, 3> LAYOUT_LEAD{-2, UserDefinedTemplate, 0};

}  // namespace

constexpr BuiltinTemplate addressTemplate{
    {LAYOUT_LEAD, static_cast<int16_t>(std::size(ADDRESS_FIELDS)), ADDRESS_FIELDS, {}},
    {{0, 5, 15}, 15, 41, {15, 41, 1, 0}},
};

constexpr BuiltinTemplate messagesTemplate{
    {LAYOUT_LEAD, static_cast<int16_t>(std::size(MESSAGES_FIELDS)), MESSAGES_FIELDS, {}},
    {{0, 4, 3}, 17, 72, {17, 72, 1, 0}},
};

}  // namespace fv
