#include "common/format/dos_date.h"

#include <limits>

namespace fv {
namespace {

constexpr int16_t WEEKDAY_EPOCH_YEAR = 1978;  // 1 January 1978 was a Sunday
constexpr int16_t DAYS_PER_WEEK = 7;
constexpr int16_t MONTHS_PER_YEAR = 12;

bool isMonth(int16_t month) { return month >= 1 && month <= MONTHS_PER_YEAR; }

int floorDiv(int a, int b) { return a / b - (a % b < 0 ? 1 : 0); }

// Leap years from year 1 up to the year before this one, by the Gregorian
// rule (proleptic before 1582, which no stamp reaches).
int leapYearsBefore(int year) {
  int previous = year - 1;
  return floorDiv(previous, 4) - floorDiv(previous, 100) + floorDiv(previous, 400);
}

// A clock field that does not fit 16 bits would wrap into range; -1 is
// refused by both packers in every field instead.
int16_t clockField(int value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    return -1;
  }
  return static_cast<int16_t>(value);
}

}  // namespace

int16_t dayOfYear(int16_t year, int16_t month, int16_t day) {
  const auto& lengths = monthLengths[isLeapYear(year)];
  int result = day;
  for (int m = 1; m < month && m <= MONTHS_PER_YEAR; ++m) result += lengths[m];
  return static_cast<int16_t>(result);
}

void monthAndDay(int16_t year, int16_t dayNumber, int16_t* month, int16_t* day) {
  const auto& lengths = monthLengths[isLeapYear(year)];
  int16_t m = 1;
  int rest = dayNumber;
  while (m < MONTHS_PER_YEAR && lengths[m] < rest) {
    rest -= lengths[m];
    ++m;
  }
  *month = m;
  *day = static_cast<int16_t>(rest);
}

// Days since 1 January 1978 modulo 7. The old count of leap days,
// (year - 1977) / 4, skipped the century rule and went wrong from 2101 on
// and below 1978; counting them by the Gregorian rule gives the same
// numbers for 1978..2100 (2000 is a leap year) and right ones elsewhere.
int16_t weekday(int16_t year, int16_t month, int16_t day) {
  if (!isMonth(month)) return 0;
  int leapDays = leapYearsBefore(year) - leapYearsBefore(WEEKDAY_EPOCH_YEAR);
  int n = (year - WEEKDAY_EPOCH_YEAR) + leapDays + monthWeekdayShifts[isLeapYear(year)][month] +
          (day - 1);
  int remainder = n % DAYS_PER_WEEK;
  if (remainder < 0) remainder += DAYS_PER_WEEK;
  return static_cast<int16_t>(remainder + 1);
}

DosDate packDate(int16_t year, int16_t month, int16_t day) {
  if (year < FIRST_STAMP_YEAR || year > LAST_STAMP_YEAR) return BAD_STAMP;
  if (!isMonth(month)) return BAD_STAMP;
  if (day < 1 || day > daysInMonth(year, month)) return BAD_STAMP;
  return static_cast<DosDate>(((year - FIRST_STAMP_YEAR) << DATE_YEAR_SHIFT) |
                              (month << DATE_MONTH_SHIFT) | day);
}

DosTime packTime(int16_t hours, int16_t minutes, int16_t seconds) {
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
    return BAD_STAMP;
  }
  return static_cast<DosTime>((hours << TIME_HOURS_SHIFT) | (minutes << TIME_MINUTES_SHIFT) |
                              (seconds >> 1));
}

DosDate currentDate(Platform& sys) {
  LocalTime now = sys.localTime();
  return packDate(clockField(now.year), clockField(now.month), clockField(now.day));
}

DosTime currentTime(Platform& sys) {
  LocalTime now = sys.localTime();
  return packTime(clockField(now.hours), clockField(now.minutes), clockField(now.seconds));
}

}  // namespace fv
