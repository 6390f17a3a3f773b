// The packed date and time stamps of the records, and the calendar beneath
// them.
//
//   DosDate  bits 15..9 years since 1980 | 8..5 month | 4..0 day
//   DosTime  bits 15..11 hours | 10..5 minutes | 4..0 seconds / 2
//
// The packers refuse with BAD_STAMP, which no valid stamp can equal (its
// month would be 15, its hours 31). All calendar quantities are 16-bit
// signed, years full calendar years.
#pragma once

#include <array>
#include <cstdint>

#include "common/platform/platform.h"

namespace fv {

using DosDate = uint16_t;
using DosTime = uint16_t;

constexpr uint16_t BAD_STAMP = 0xFFFF;
constexpr int16_t FIRST_STAMP_YEAR = 1980;
constexpr int16_t LAST_STAMP_YEAR = 2107;

constexpr uint16_t DATE_DAY_MASK = 0x001F;
constexpr uint16_t DATE_MONTH_MASK = 0x01E0;
constexpr uint16_t DATE_YEAR_MASK = 0xFE00;
constexpr int DATE_MONTH_SHIFT = 5;
constexpr int DATE_YEAR_SHIFT = 9;

constexpr uint16_t TIME_SECONDS_MASK = 0x001F;
constexpr uint16_t TIME_MINUTES_MASK = 0x07E0;
constexpr uint16_t TIME_HOURS_MASK = 0xF800;
constexpr int TIME_MINUTES_SHIFT = 5;
constexpr int TIME_HOURS_SHIFT = 11;

// Row 0 for common years, row 1 for leap years (the row is isLeapYear),
// indexed by month 1..12; entry 0 is unused.
using MonthTable = std::array<std::array<int16_t, 13>, 2>;

inline constexpr MonthTable monthLengths{{
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

// The days of the year before the first of each month, modulo 7.
inline constexpr MonthTable monthWeekdayShifts{{
    {0, 0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5},
    {0, 0, 3, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6},
}};

// 1 for a leap year of the Gregorian calendar, else 0. Inline, with
// daysInMonth: the walk checks the stamp of every record it passes.
constexpr int16_t isLeapYear(int16_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

// 0 when month is not 1..12.
inline int16_t daysInMonth(int16_t year, int16_t month) {
  if (month < 1 || month > 12) return 0;
  return monthLengths[isLeapYear(year)][month];
}

// 1 January is day 1. Neither month nor day is checked: a month of 1 or
// less adds no month lengths, and a month above 12 adds all twelve, so
// (year, 13, 1) is the day after 31 December.
int16_t dayOfYear(int16_t year, int16_t month, int16_t day);

// The inverse of dayOfYear. A day number of 0 or less stays in January
// as it is; one beyond the year stays in December (day 32 and on).
void monthAndDay(int16_t year, int16_t dayNumber, int16_t* month, int16_t* day);

// 1 = Sunday .. 7 = Saturday, by the Gregorian calendar for every year;
// 0 when month is not 1..12. The day is not checked.
int16_t weekday(int16_t year, int16_t month, int16_t day);

// BAD_STAMP for a year outside 1980..2107 or a day that is not in the
// calendar.
DosDate packDate(int16_t year, int16_t month, int16_t day);

// BAD_STAMP for a time outside 0:00:00..23:59:59; an odd second is
// stored as the even second below it.
DosTime packTime(int16_t hours, int16_t minutes, int16_t seconds);

// The fields as stored, unchecked. Inline: a listing unpacks a stamp for
// every record, and a call hands the fields back through memory.
inline void unpackDate(DosDate date, int16_t* year, int16_t* month, int16_t* day) {
  *day = static_cast<int16_t>(date & DATE_DAY_MASK);
  *month = static_cast<int16_t>((date & DATE_MONTH_MASK) >> DATE_MONTH_SHIFT);
  *year = static_cast<int16_t>(((date & DATE_YEAR_MASK) >> DATE_YEAR_SHIFT) + FIRST_STAMP_YEAR);
}
inline void unpackTime(DosTime time, int16_t* hours, int16_t* minutes, int16_t* seconds) {
  *seconds = static_cast<int16_t>((time & TIME_SECONDS_MASK) * 2);
  *minutes = static_cast<int16_t>((time & TIME_MINUTES_MASK) >> TIME_MINUTES_SHIFT);
  *hours = static_cast<int16_t>((time & TIME_HOURS_MASK) >> TIME_HOURS_SHIFT);
}

// The clock's date and time of day, packed; BAD_STAMP when the packer
// refuses what the clock says.
DosDate currentDate(Platform& sys);
DosTime currentTime(Platform& sys);

}  // namespace fv
