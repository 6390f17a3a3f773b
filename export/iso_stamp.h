// A record's date and time stamp as ISO 8601 local time,
// YYYY-MM-DDTHH:MM:SS, with the full year.
#pragma once

#include <optional>
#include <string>

#include "common/dos_date.h"

namespace fv {

// None when the two words are no valid date and time (month 0 or above 12,
// a day the month does not have, hours from 24, minutes or seconds from 60).
std::optional<std::string> isoStamp(DosDate date, DosTime time);

}  // namespace fv
