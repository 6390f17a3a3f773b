/*
 * Checks the packing of dates and times into 16-bit DOS stamps and the calendar arithmetic that
 * goes with it. Tables written out by hand pin the borders; loops then walk whole ranges of years
 * and hold one function against another. Those loops take their last day from daysInMonth, so a
 * wrong month length there would also shift what they cover. The tests share no state, and those
 * that need the time of day set it on a FakePlatform of their own.
 */
#include "common/format/dos_date.h"

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace fv::test {
namespace {

struct DateCase {
  int16_t year, month, day;
  DosDate packed;
};

TEST(DosDateTest, PackDate) {
  // The years since 1980 go into the top seven bits, the month into the next four and the day into
  // the low five: 1984-02-29 is 4 << 9 | 2 << 5 | 29 = 0x085D. A date that does not exist gives
  // BAD_STAMP and is not moved to a neighbouring day.
  const DateCase cases[] = {
      {1980, 1, 1, 0x0021},      {2107, 12, 31, 0xFF9F},    {1984, 2, 29, 0x085D},
      {2000, 2, 29, 0x285D},     {1979, 12, 31, BAD_STAMP}, {2108, 1, 1, BAD_STAMP},
      {1990, 0, 1, BAD_STAMP},   {1990, 13, 1, BAD_STAMP},  {1990, 4, 31, BAD_STAMP},
      {1990, 1, 0, BAD_STAMP},   {1990, 2, 29, BAD_STAMP},  {2100, 2, 29, BAD_STAMP},
      {1990, 1, 32, BAD_STAMP},  {-1, 1, 1, BAD_STAMP},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packDate(c.year, c.month, c.day), c.packed) << c.year << "-" << c.month << "-" << c.day;
  }
}

struct TimeCase {
  int16_t hours, minutes, seconds;
  DosTime packed;
};

TEST(DosDateTest, PackTime) {
  // Seconds are stored halved to fit five bits, so an odd one is rounded down: 12:30:45 is 12 <<
  // 11 | 30 << 5 | 22 = 0x63D6, and one second past midnight packs like midnight.
  const TimeCase cases[] = {
      {23, 59, 59, 0xBF7D},     {0, 0, 1, 0x0000},       {0, 0, 0, 0x0000},
      {12, 30, 45, 0x63D6},     {24, 0, 0, BAD_STAMP},   {0, 60, 0, BAD_STAMP},
      {0, 0, 60, BAD_STAMP},    {-1, 0, 0, BAD_STAMP},   {0, -1, 0, BAD_STAMP},
      {0, 0, -1, BAD_STAMP},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(packTime(c.hours, c.minutes, c.seconds), c.packed)
        << c.hours << ":" << c.minutes << ":" << c.seconds;
  }
}

TEST(DosDateTest, UnpackDateGivesTheStoredFields) {
  // Unpacking only splits the bits and refuses nothing: 0xFFFF yields month 15, and 0 yields month
  // 0 and day 0. Code that needs a real date has to check the fields itself.
  const DateCase cases[] = {
      {1980, 0, 0, 0x0000},
      {2107, 15, 31, 0xFFFF},
      {1984, 2, 29, 0x085D},
      {2107, 12, 31, 0xFF9F},
  };
  for (const auto& c : cases) {
    int16_t year = 0, month = 0, day = 0;
    unpackDate(c.packed, &year, &month, &day);
    EXPECT_EQ(year, c.year) << std::hex << c.packed;
    EXPECT_EQ(month, c.month) << std::hex << c.packed;
    EXPECT_EQ(day, c.day) << std::hex << c.packed;
  }
}

TEST(DosDateTest, UnpackTimeGivesTheStoredFields) {
  // The halved seconds come back doubled: 45 returns as 44, and five set bits as 31 * 2 = 62.
  const TimeCase cases[] = {
      {12, 30, 44, packTime(12, 30, 45)},
      {31, 63, 62, 0xFFFF},
      {23, 59, 58, 0xBF7D},
      {0, 0, 0, 0x0000},
  };
  for (const auto& c : cases) {
    int16_t hours = 0, minutes = 0, seconds = 0;
    unpackTime(c.packed, &hours, &minutes, &seconds);
    EXPECT_EQ(hours, c.hours) << std::hex << c.packed;
    EXPECT_EQ(minutes, c.minutes) << std::hex << c.packed;
    EXPECT_EQ(seconds, c.seconds) << std::hex << c.packed;
  }
}

TEST(DosDateTest, EveryValidDateSurvivesPackAndUnpack) {
  for (int16_t year = FIRST_STAMP_YEAR; year <= LAST_STAMP_YEAR; ++year) {
    for (int16_t month = 1; month <= 12; ++month) {
      for (int16_t day = 1; day <= daysInMonth(year, month); ++day) {
        int16_t y = 0, m = 0, d = 0;
        unpackDate(packDate(year, month, day), &y, &m, &d);
        // Folding the fields into one number, such as 19840229, lets a single ASSERT compare them
        // and stop at the first bad date.
        ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
      }
    }
  }
}

TEST(DosDateTest, LeapYears) {
  // The result has to be exactly 0 or 1, because it also serves as the row index into
  // monthWeekdayShifts further down.
  const struct {
    int16_t year, leap;
  } cases[] = {{1996, 1}, {2000, 1}, {1900, 0}, {2100, 0}, {1990, 0}, {1992, 1}, {2400, 1}};
  for (const auto& c : cases) EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
}

TEST(DosDateTest, DaysInMonth) {
  const struct {
    int16_t year, month, days;
  } cases[] = {{1990, 0, 0},  {1990, 13, 0}, {1990, -1, 0}, {2000, 2, 29},
               {1900, 2, 28}, {1990, 4, 30}, {1990, 12, 31}};
  for (const auto& c : cases) EXPECT_EQ(daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

struct DayNumberCase {
  int16_t year, month, day, dayNumber;
};

TEST(DosDateTest, DayOfYear) {
  // Months before January add no days, so month -3 with day 5 gives 5. The day is added unchecked:
  // day 0 of February is 31.
  const DayNumberCase cases[] = {
      {1992, 3, 1, 61},     {1990, 3, 1, 60},     {1990, 1, 1, 1},
      {1990, 12, 31, 365},  {1992, 12, 31, 366},
      {1990, 0, 5, 5},      {1990, -3, 5, 5},     {1990, 2, 0, 31},
      {1990, 13, 1, 366},   {1992, 20, 1, 367},  // past December: the whole year, no further
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dayOfYear(c.year, c.month, c.day), c.dayNumber)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DosDateTest, MonthAndDay) {
  // Here the day number is the input, and month and day are the expected result. Numbers outside
  // the year are not refused: -4 stays in January, and day 366 of 1990 leaves 366 - 334 = 32 in
  // December.
  const DayNumberCase cases[] = {
      {1990, 3, 1, 60},    {1992, 2, 29, 60},   {1990, 1, 31, 31},   {1990, 2, 1, 32},
      {1990, 12, 31, 365}, {1992, 12, 31, 366}, {1990, 1, 0, 0},     {1990, 1, -4, -4},
      {1990, 12, 32, 366}, {1992, 12, 34, 369},  // beyond the year: stays in December
  };
  for (const auto& c : cases) {
    int16_t month = 0, day = 0;
    monthAndDay(c.year, c.dayNumber, &month, &day);
    EXPECT_EQ(month, c.month) << c.year << " day " << c.dayNumber;
    EXPECT_EQ(day, c.day) << c.year << " day " << c.dayNumber;
  }
}

TEST(DosDateTest, MonthAndDayUndoesDayOfYear) {
  for (int16_t year : {int16_t(1990), int16_t(1992), int16_t(2000), int16_t(2100)}) {
    for (int16_t month = 1; month <= 12; ++month) {
      for (int16_t day = 1; day <= daysInMonth(year, month); ++day) {
        int16_t m = 0, d = 0;
        monthAndDay(year, dayOfYear(year, month, day), &m, &d);
        ASSERT_EQ(m * 100 + d, month * 100 + day) << year;
      }
    }
  }
}

TEST(DosDateTest, Weekday) {
  // Sunday is 1 and Saturday 7, which leaves 0 free to mean that the month does not exist.
  const struct {
    int16_t year, month, day, weekday;
  } cases[] = {
      {1978, 1, 1, 1},   {1980, 1, 1, 3},    {1980, 3, 1, 7},   {2000, 2, 29, 3},
      {2100, 12, 31, 6}, {2101, 1, 1, 7},    {2107, 12, 31, 7},  // past 2100 by the Gregorian rule
      {1977, 12, 31, 7}, {1900, 1, 1, 2},    {1970, 1, 1, 5},   // before 1978 as well
      {1990, 0, 1, 0},   {1990, 13, 1, 0},                      // no such month
  };
  for (const auto& c : cases) {
    EXPECT_EQ(weekday(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
}

// Day by day from 1900 to 2107 the weekday moves on by one: with the anchor
// above this pins every date to the Gregorian calendar.
TEST(DosDateTest, WeekdayAdvancesByOneEachDay) {
  int16_t previous = weekday(1899, 12, 31);
  for (int16_t year = 1900; year <= LAST_STAMP_YEAR; ++year) {
    for (int16_t month = 1; month <= 12; ++month) {
      for (int16_t day = 1; day <= daysInMonth(year, month); ++day) {
        int16_t today = weekday(year, month, day);
        ASSERT_EQ(today, previous % 7 + 1) << year << "-" << month << "-" << day;
        previous = today;
      }
    }
  }
}

// The stamps written so far were made with the old formula, whose leap-day
// count skips the century rule; inside 1978..2100 nothing may change.
TEST(DosDateTest, WeekdayKeepsTheOldFormulaFrom1978To2100) {
  for (int16_t year = 1978; year <= 2100; ++year) {
    for (int16_t month = 1; month <= 12; ++month) {
      for (int16_t day = 1; day <= daysInMonth(year, month); ++day) {
        // The division counts the leap days of earlier years: that of 1980 counts from 1981 on, so
        // 1981-01-01 gives 3 + 1 = 4 and weekday 5. The current year's own leap day comes from the
        // table row. In 2101 the division would count a 29 February 2100 that never was, so the
        // two agree only up to 2100.
        int n = (year - 1978) + (year - 1977) / 4 + monthWeekdayShifts[isLeapYear(year)][month] +
                (day - 1);
        ASSERT_EQ(weekday(year, month, day), n % 7 + 1) << year << "-" << month << "-" << day;
      }
    }
  }
}

TEST(DosDateTest, CurrentDateAndTimePackTheClock) {
  FakePlatform sys;
  sys.setClock({1990, 3, 15, 14, 30, 9});
  EXPECT_EQ(currentDate(sys), packDate(1990, 3, 15));
  EXPECT_EQ(currentTime(sys), packTime(14, 30, 8));
}

TEST(DosDateTest, CurrentStampsPassRefusalsOn) {
  // Each clock is wrong in both its date and its time, so both functions must refuse every row. In
  // the last one, year 67516 cut to 16 bits would be 1980 and minute 65541 would be 5, so the
  // range check has to come before the narrowing.
  const LocalTime clocks[] = {
      {1979, 12, 31, 24, 0, 0},
      {2108, 1, 1, 0, 60, 0},
      {1990, 2, 30, -1, 0, 0},
      {1980 + 65536, 1, 1, 0, 5 + 65536, 0},  // would wrap into range if narrowed
  };
  for (const auto& clock : clocks) {
    FakePlatform sys;
    sys.setClock(clock);
    EXPECT_EQ(currentDate(sys), BAD_STAMP) << clock.year << "-" << clock.month << "-" << clock.day;
    EXPECT_EQ(currentTime(sys), BAD_STAMP) << clock.hours << ":" << clock.minutes;
  }
}

}  // namespace
}  // namespace fv::test
