// The pieces of a record that both output formats write the same way:
// the kind's name, decoded text, hex and base64 of bytes, a stamp's raw
// words and a calendar key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "common/format/calendar_key.h"
#include "export/code_page.h"

namespace fv {

// The bytes of a text held as the file's 8-bit bytes.
inline std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// "data", "key", "free", "template", or the number, held in place: the
// exporter names the kind of every record.
class KindName {
 public:
  explicit KindName(int16_t kind);
  std::string_view text() const { return {chars_.data(), size_}; }

 private:
  std::array<char, 8> chars_{};  // "template", or "-32768"
  size_t size_ = 0;
};

std::string decodeText(CodePage page, std::span<const uint8_t> bytes);
std::string hexOf(std::span<const uint8_t> bytes);
std::string base64Of(std::span<const uint8_t> bytes);
// "0x1234 0x5678": the date and time words of a stamp that is no valid one.
std::string stampWords(uint16_t date, uint16_t time);

// "slot", "todo", "busy".
const char* calendarKeyTypeName(CalendarKeyType type);
// The key's date as YYYY-MM-DD; none for a key of no known type or a day
// the calendar does not have (month 13, 30 February).
std::optional<std::string> calendarKeyDate(const CalendarKey& key);
// The three bytes the date came from, in hex, for a date that is none.
std::string calendarKeyDateBytes(const CalendarKey& key);

}  // namespace fv
