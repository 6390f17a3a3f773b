/*
 * Turns a record's raw values into the short texts that the writers print. The functions keep no
 * state between calls and work from their arguments alone. When calendarKeyDate() returns nothing,
 * calendarKeyDateBytes() still gives a caller the key's bytes to show.
 */
#include "export/record_text.h"

#include <algorithm>
#include <charconv>

#include "common/format/dos_date.h"

#include "common/format/record.h"

namespace fv {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr char BASE64_DIGITS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string hexWord(uint16_t word) {
  std::string text = "0x";
  // Takes the high digit first and keeps leading zeros: 0x00A5 at shifts 12, 8, 4 and 0 gives
  // 0x00a5.
  for (int shift = 12; shift >= 0; shift -= 4) text += HEX_DIGITS[(word >> shift) & 0xF];
  return text;
}

std::string twoDigits(int value) {
  // Keeps the last two decimal digits, so 7 becomes 07.
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

namespace {

std::string_view knownKindName(int16_t kind) {
  switch (kind) {
    case Base: return "data";
    case Key: return "key";
    case Free: return "free";
    case Template: return "template";
    default: return {};
  }
}

}  // namespace

KindName::KindName(int16_t kind) {
  std::string_view known = knownKindName(kind);
  if (known.empty()) {
    // to_chars writes no ending zero, so the length comes from where it stopped; -32768 takes six
    // of the eight characters.
    size_ = static_cast<size_t>(std::to_chars(chars_.data(), chars_.data() + chars_.size(), kind).ptr -
                                chars_.data());
    return;
  }
  std::copy(known.begin(), known.end(), chars_.begin());
  size_ = known.size();
}

std::string decodeText(CodePage page, std::span<const uint8_t> bytes) {
  std::string text;
  appendUtf8(page, bytes, text);
  return text;
}

std::string hexOf(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += HEX_DIGITS[b >> 4];
    text += HEX_DIGITS[b & 0xF];
  }
  return text;
}

std::string base64Of(std::span<const uint8_t> bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits, read as four 6-bit digits; missing bytes count as zero and '='
    // marks them. The single byte 0x4D gives n = 0x4D0000, digits 19 and 16, so TQ==.
    uint32_t n = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    text += BASE64_DIGITS[n >> 18 & 63];
    text += BASE64_DIGITS[n >> 12 & 63];
    text += i + 1 < bytes.size() ? BASE64_DIGITS[n >> 6 & 63] : '=';
    text += i + 2 < bytes.size() ? BASE64_DIGITS[n & 63] : '=';
  }
  return text;
}

std::string stampWords(uint16_t date, uint16_t time) { return hexWord(date) + " " + hexWord(time); }

const char* calendarKeyTypeName(CalendarKeyType type) {
  switch (type) {
    case Slot: return "slot";
    case Todo: return "todo";
    case Busy: return "busy";
  }
  return "unknown";
}

std::optional<std::string> calendarKeyDate(const CalendarKey& key) {
  bool known = key.type == Slot || key.type == Todo || key.type == Busy;
  // Day 0 needs its own test, as it would pass the comparison with the month's length.
  if (!known || key.day < 1 || key.day > daysInMonth(key.year, key.month)) return std::nullopt;
  return std::to_string(key.year) + "-" + twoDigits(key.month) + "-" + twoDigits(key.day);
}

std::string calendarKeyDateBytes(const CalendarKey& key) {
  const uint8_t bytes[] = {static_cast<uint8_t>(key.year - CALENDAR_BASE_YEAR), key.month, key.day};
  return hexOf(bytes);
}

}  // namespace fv
