/*
 * Builds the text of a calendar key on a ListingLine by chained appends: the decoded type picks
 * the word, appendKeyDate adds the date the three known types share, and the type's own tail
 * closes the quote. A key that does not decode gets a note with its size instead.
 */
#include "sweep/calendar_key_line.h"

#include <optional>

#include "common/format/calendar_key.h"

namespace fv {
namespace {

// The digits of the last busy map; each call of busyMapDigits overwrites
// them, as the listing prints them at once.
char busyDigits[KEY_DIGITS_MAX + 1];

// "mm/dd/yyyy", the year padded with blanks.
void appendKeyDate(ListingLine& line, const CalendarKey& k) {
  line.twoDigits(static_cast<int16_t>(k.month)).character('/');
  line.twoDigits(static_cast<int16_t>(k.day)).character('/').decimal(k.year, 4, ' ');
}

}  // namespace

void printCalendarKey(ListingLine& line, std::span<const uint8_t> key) {
  std::optional<CalendarKey> k = decodeCalendarKey(key);
  // Must come before the switch: k is dereferenced there without another test.
  if (!k) {
    line.text(" ** key too short for its type: ").decimal(static_cast<int16_t>(key.size()));
    line.text(" bytes **\n");
    return;
  }
  switch (k->type) {
    case Busy:
      line.text(" \"BUSY ");
      appendKeyDate(line, *k);
      line.text(" MAP:").text(busyMapDigits(k->busyMap)).text("\"\n");
      break;
    case Todo:
      line.text(" \"TODO ");
      appendKeyDate(line, *k);
      line.text("\"\n");
      break;
    case Slot:
      line.text(" \"SLOT ");
      appendKeyDate(line, *k);
      line.text(": ").decimal(static_cast<int16_t>(k->hour)).character(':');
      line.twoDigits(static_cast<int16_t>(k->minute)).character(k->suffix).text("\"\n");
      break;
    default: line.text(" Unknown key type"); break;
  }
}

const char* busyMapDigits(uint16_t map) {
  int n = 0;
  // High zeros are not written: 0x0005 gives "101", while 0x8000 gives fifteen zeros and a 1,
  // filling all 16 places in front of the NUL.
  while (n < KEY_DIGITS_MAX && map != 0) {
    busyDigits[n++] = (map & 1) ? '1' : '0';
    map = static_cast<uint16_t>(map >> 1);
  }
  busyDigits[n] = '\0';
  return busyDigits;
}

}  // namespace fv
