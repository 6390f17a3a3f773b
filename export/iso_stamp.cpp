#include "export/iso_stamp.h"

#include <cstdio>

namespace fv {

std::optional<std::string> isoStamp(DosDate date, DosTime time) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(date, &year, &month, &day);
  unpackTime(time, &hours, &minutes, &seconds);
  bool dateValid = month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
  bool timeValid = hours < 24 && minutes < 60 && seconds < 60;
  if (!dateValid || !timeValid) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hours,
                minutes, seconds);
  return std::string(text);
}

}  // namespace fv
