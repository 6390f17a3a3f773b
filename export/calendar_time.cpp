#include "export/calendar_time.h"

#include "common/format/dos_date.h"

namespace fv {
namespace {

constexpr long MINUTES_PER_DAY = 24 * 60;

// The month is tested first, so that daysInMonth is asked only about months 1 to 12.
bool validDate(const CalendarKey& key) {
  return key.month >= 1 && key.month <= 12 && key.day >= 1 &&
         key.day <= daysInMonth(key.year, key.month);
}

// Days since 1 March of year 0 of the proleptic Gregorian calendar, and
// back: the year is counted from March so that the leap day comes last.
long dayNumber(int year, int month, int day) {
  // January and February count as months 10 and 11 of the year before.
  long y = month <= 2 ? year - 1 : year;
  long era = y / 400;
  long yearOfEra = y - era * 400;
  // Sums the lengths of the months since March: April, month 1, starts at day 31, and May, month
  // 2, at day 61.
  long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

void civilDate(long days, LocalTime& t) {
  long era = days / 146097;
  long dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365. Day 1460 is the leap day that ends year 3:
  // 1459 / 365 gives 3, where 1460 / 365 would give 4.
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long shiftedMonth = (5 * dayOfYear + 2) / 153;
  t.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  t.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
}

// Every part of a date and time here is positive and fits its width.
void appendDigits(std::string& text, int value, int width) {
  // Room for the widest field, a four-digit year; a larger width would overrun it.
  char digits[4];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  text.append(digits, static_cast<size_t>(width));
}

}  // namespace

std::optional<LocalTime> slotStart(const CalendarKey& key) {
  int hour = key.hour;
  bool twelveHour = (key.suffix == 'a' || key.suffix == 'p') && hour >= 1 && hour <= 12;
  // The remainder turns 12 into 0 before the half day is added: 12a gives 0, 12p gives 12 and 3p
  // gives 15.
  if (twelveHour) hour = hour % 12 + (key.suffix == 'p' ? 12 : 0);
  if (!validDate(key) || hour > 23 || key.minute > 59) return std::nullopt;
  return LocalTime{key.year, key.month, key.day, hour, key.minute, 0};
}

std::optional<LocalTime> todoDay(const CalendarKey& key) {
  if (!validDate(key)) return std::nullopt;
  return LocalTime{key.year, key.month, key.day, 0, 0, 0};
}

LocalTime addMinutes(LocalTime t, long minutes) {
  // Seconds stay out of the sum and pass through unchanged. 23:50 plus 20 minutes leaves a
  // remainder of 10, so 00:10 on the next day.
  long total = dayNumber(t.year, t.month, t.day) * MINUTES_PER_DAY + t.hours * 60L + t.minutes + minutes;
  civilDate(total / MINUTES_PER_DAY, t);
  t.hours = static_cast<int>(total % MINUTES_PER_DAY / 60);
  t.minutes = static_cast<int>(total % 60);
  return t;
}

std::string basicDate(const LocalTime& t) {
  std::string text;
  appendDigits(text, t.year, 4);
  appendDigits(text, t.month, 2);
  appendDigits(text, t.day, 2);
  return text;
}

std::string basicDateTime(const LocalTime& t) {
  std::string text = basicDate(t);
  text += 'T';
  appendDigits(text, t.hours, 2);
  appendDigits(text, t.minutes, 2);
  appendDigits(text, t.seconds, 2);
  return text;
}

// Reads digits at fixed places and checks nothing, so iso must hold at least 19 characters in that
// layout.
LocalTime stampTime(std::string_view iso) {
  auto number = [&](size_t at, size_t width) {
    int value = 0;
    for (size_t i = at; i < at + width; ++i) value = value * 10 + (iso[i] - '0');
    return value;
  };
  return {number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
}

}  // namespace fv
