#include "export/iso_stamp.h"

namespace fv {
namespace {

// Writes the two digits of a value below 100, and gives the place behind
// them: every record has a stamp, made two digits at a time.
char* twoDigits(char* p, int value) {
  p[0] = static_cast<char>('0' + value / 10);
  p[1] = static_cast<char>('0' + value % 10);
  return p + 2;
}

}  // namespace

std::optional<IsoStamp> isoStamp(DosDate date, DosTime time) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(date, &year, &month, &day);
  unpackTime(time, &hours, &minutes, &seconds);
  bool dateValid = month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
  bool timeValid = hours < 24 && minutes < 60 && seconds < 60;
  if (!dateValid || !timeValid) return std::nullopt;
  IsoStamp stamp;
  char* p = stamp.chars_.data();
  p = twoDigits(twoDigits(p, year / 100), year % 100);
  *p++ = '-';
  p = twoDigits(p, month);
  *p++ = '-';
  p = twoDigits(p, day);
  *p++ = 'T';
  p = twoDigits(p, hours);
  *p++ = ':';
  p = twoDigits(p, minutes);
  *p++ = ':';
  twoDigits(p, seconds);
  return stamp;
}

}  // namespace fv
