#include "export/iso_stamp.h"

namespace fv {
namespace {

// Writes the digits of a value that is known to fit them, and gives the
// place behind them.
char* putDigits(char* p, int value, int digits) {
  for (int i = digits - 1; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
  return p + digits;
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
  p = putDigits(p, year, 4);
  *p++ = '-';
  p = putDigits(p, month, 2);
  *p++ = '-';
  p = putDigits(p, day, 2);
  *p++ = 'T';
  p = putDigits(p, hours, 2);
  *p++ = ':';
  p = putDigits(p, minutes, 2);
  *p++ = ':';
  putDigits(p, seconds, 2);
  return stamp;
}

}  // namespace fv
