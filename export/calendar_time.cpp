#include "export/calendar_time.h"

#include <cstdio>

#include "common/format/dos_date.h"

namespace fv {
namespace {

constexpr long MINUTES_PER_DAY = 24 * 60;

bool validDate(const CalendarKey& key) {
  return key.month >= 1 && key.month <= 12 && key.day >= 1 &&
         key.day <= daysInMonth(key.year, key.month);
}

// Days since 1 March of year 0 of the proleptic Gregorian calendar, and
// back: the year is counted from March so that the leap day comes last.
long dayNumber(int year, int month, int day) {
  long y = month <= 2 ? year - 1 : year;
  long era = y / 400;
  long yearOfEra = y - era * 400;
  long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

void civilDate(long days, LocalTime& t) {
  long era = days / 146097;
  long dayOfEra = days - era * 146097;
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long shiftedMonth = (5 * dayOfYear + 2) / 153;
  t.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  t.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
}

}  // namespace

std::optional<LocalTime> slotStart(const CalendarKey& key) {
  int hour = key.hour;
  bool twelveHour = (key.suffix == 'a' || key.suffix == 'p') && hour >= 1 && hour <= 12;
  if (twelveHour) hour = hour % 12 + (key.suffix == 'p' ? 12 : 0);
  if (!validDate(key) || hour > 23 || key.minute > 59) return std::nullopt;
  return LocalTime{key.year, key.month, key.day, hour, key.minute, 0};
}

std::optional<LocalTime> todoDay(const CalendarKey& key) {
  if (!validDate(key)) return std::nullopt;
  return LocalTime{key.year, key.month, key.day, 0, 0, 0};
}

LocalTime addMinutes(LocalTime t, long minutes) {
  long total = dayNumber(t.year, t.month, t.day) * MINUTES_PER_DAY + t.hours * 60L + t.minutes + minutes;
  civilDate(total / MINUTES_PER_DAY, t);
  t.hours = static_cast<int>(total % MINUTES_PER_DAY / 60);
  t.minutes = static_cast<int>(total % 60);
  return t;
}

std::string basicDate(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  return text;
}

std::string basicDateTime(const LocalTime& t) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hours,
                t.minutes, t.seconds);
  return text;
}

}  // namespace fv
