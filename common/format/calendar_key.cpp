/*
 * Turns raw key bytes into a CalendarKey: the type byte fixes how many bytes must be there, and
 * that length is checked once, before the other fields are read.
 */
#include "common/format/calendar_key.h"

#include "common/format/bytes.h"

namespace fv {
namespace {

constexpr size_t CK_TYPE = 0;
constexpr size_t CK_YEAR = 2;
constexpr size_t CK_MONTH = 3;
constexpr size_t CK_DAY = 4;
constexpr size_t CK_BUSY_MAP = 6;
constexpr size_t CK_HOUR = 6;
constexpr size_t CK_MINUTE = 7;
constexpr size_t CK_SUFFIX = 8;

size_t bytesRead(uint8_t type) {
  switch (type) {
    case Busy: return CK_BUSY_MAP + 2;
    case Todo: return CK_DAY + 1;
    case Slot: return CK_SUFFIX + 1;
    default: return CK_TYPE + 1;
  }
}

}  // namespace

std::optional<CalendarKey> decodeCalendarKey(std::span<const uint8_t> key) {
  // The empty test comes first because the length needed is itself found from byte 0.
  if (key.empty() || key.size() < bytesRead(key[CK_TYPE])) return std::nullopt;
  CalendarKey decoded;
  decoded.type = static_cast<CalendarKeyType>(key[CK_TYPE]);
  switch (decoded.type) {
    case Slot:
      decoded.hour = key[CK_HOUR];
      decoded.minute = key[CK_MINUTE];
      decoded.suffix = static_cast<char>(key[CK_SUFFIX]);
      break;
    case Busy: decoded.busyMap = getU16(key, CK_BUSY_MAP); break;
    case Todo: break;
    // An unknown type leaves before the date, since only byte 0 was checked for it.
    default: return decoded;
  }
  // A year byte of 44 gives 2024.
  decoded.year = static_cast<int16_t>(CALENDAR_BASE_YEAR + key[CK_YEAR]);
  decoded.month = key[CK_MONTH];
  decoded.day = key[CK_DAY];
  return decoded;
}

}  // namespace fv
