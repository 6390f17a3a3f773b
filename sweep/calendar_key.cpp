/*
 * Turns the raw bytes of a calendar key into text in two steps: decodeCalendarKey yields the
 * fields or nothing, then the key's type picks the layout. The digits of a busy map are printed
 * before another call can replace them.
 */
#include "sweep/calendar_key.h"

#include <optional>

#include "common/calendar_key.h"
#include "common/format.h"

namespace fv {
namespace {

char busyDigits[KEY_DIGITS_MAX + 1];

}  // namespace

void printCalendarKey(Platform& sys, std::span<const uint8_t> key) {
  std::optional<CalendarKey> k = decodeCalendarKey(key);
  if (!k) {
    print(sys, " ** key too short for its type: %d bytes **\n", static_cast<int16_t>(key.size()));
    return;
  }
  int16_t month = k->month;
  int16_t day = k->day;
  switch (k->type) {
    case Busy:
      print(sys, " \"BUSY %02d/%02d/%4d MAP:%s\"\n", month, day, k->year,
            busyMapDigits(k->busyMap));
      break;
    case Todo: print(sys, " \"TODO %02d/%02d/%4d\"\n", month, day, k->year); break;
    case Slot:
      print(sys, " \"SLOT %02d/%02d/%4d: %d:%02d%c\"\n", month, day, k->year,
            static_cast<int16_t>(k->hour), static_cast<int16_t>(k->minute), k->suffix);
      break;
    default: print(sys, " Unknown key type"); break;
  }
}

const char* busyMapDigits(uint16_t map) {
  int n = 0;
  // The shift drops each bit once written, so the loop ends at the highest 1: map 6 gives "011",
  // map 0 an empty string.
  while (n < KEY_DIGITS_MAX && map != 0) {
    busyDigits[n++] = (map & 1) ? '1' : '0';
    map = static_cast<uint16_t>(map >> 1);
  }
  busyDigits[n] = '\0';
  return busyDigits;
}

}  // namespace fv
