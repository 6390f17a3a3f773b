// The dates and times of a calendar key as the iCalendar writer puts them
// out: a slot's clock read by the rule fvexport(1) gives, checked, and moved on
// by a number of minutes across days, months and years.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/format/calendar_key.h"
#include "common/platform/platform.h"

namespace fv {

// A Slot key's start: a suffix 'a' or 'p' with an hour of 1 to 12 is a
// 12-hour clock (12a is midnight, 12p noon); any other suffix leaves the
// hour as a 24-hour one. None when the date or the time is no valid one.
std::optional<LocalTime> slotStart(const CalendarKey& key);
// A Todo key's day, at midnight; none when it is no valid date.
std::optional<LocalTime> todoDay(const CalendarKey& key);

LocalTime addMinutes(LocalTime t, long minutes);

// YYYYMMDD, and YYYYMMDDTHHMMSS.
std::string basicDate(const LocalTime& t);
std::string basicDateTime(const LocalTime& t);

// The local time of a stamp's YYYY-MM-DDTHH:MM:SS.
LocalTime stampTime(std::string_view iso);

}  // namespace fv
