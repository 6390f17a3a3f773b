#include "sweep/calendar_key.h"

#include "common/bytes.h"
#include "common/format.h"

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
constexpr int16_t CALENDAR_BASE_YEAR = 1980;

size_t bytesRead(uint8_t type) {
  switch (type) {
    case Busy: return CK_BUSY_MAP + 2;
    case Todo: return CK_DAY + 1;
    case Slot: return CK_SUFFIX + 1;
    default: return CK_TYPE + 1;
  }
}

char busyDigits[KEY_DIGITS_MAX + 1];

}  // namespace

void printCalendarKey(Platform& sys, std::span<const uint8_t> key) {
  if (key.empty() || key.size() < bytesRead(key[CK_TYPE])) {
    print(sys, " ** key too short for its type: %d bytes **\n", static_cast<int16_t>(key.size()));
    return;
  }
  switch (key[CK_TYPE]) {
    case Busy:
      print(sys, " \"BUSY %02d/%02d/%4d MAP:%s\"\n", static_cast<int16_t>(key[CK_MONTH]),
            static_cast<int16_t>(key[CK_DAY]),
            static_cast<int16_t>(CALENDAR_BASE_YEAR + key[CK_YEAR]),
            busyMapDigits(getU16(key, CK_BUSY_MAP)));
      break;
    case Todo:
      print(sys, " \"TODO %02d/%02d/%4d\"\n", static_cast<int16_t>(key[CK_MONTH]),
            static_cast<int16_t>(key[CK_DAY]),
            static_cast<int16_t>(CALENDAR_BASE_YEAR + key[CK_YEAR]));
      break;
    case Slot:
      print(sys, " \"SLOT %02d/%02d/%4d: %d:%02d%c\"\n", static_cast<int16_t>(key[CK_MONTH]),
            static_cast<int16_t>(key[CK_DAY]),
            static_cast<int16_t>(CALENDAR_BASE_YEAR + key[CK_YEAR]),
            static_cast<int16_t>(key[CK_HOUR]), static_cast<int16_t>(key[CK_MINUTE]),
            static_cast<char>(key[CK_SUFFIX]));
      break;
    default:
      print(sys, " Unknown key type");
      break;
  }
}

const char* busyMapDigits(uint16_t map) {
  int n = 0;
  while (n < KEY_DIGITS_MAX && map != 0) {
    busyDigits[n++] = (map & 1) ? '1' : '0';
    map = static_cast<uint16_t>(map >> 1);
  }
  busyDigits[n] = '\0';
  return busyDigits;
}

}  // namespace fv
