// A record's date and time stamp as ISO 8601 local time,
// YYYY-MM-DDTHH:MM:SS, with the full year.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/format/dos_date.h"

namespace fv {

// The stamp's text, held in place: the exporter makes one for every record.
class IsoStamp {
 public:
  static constexpr size_t SIZE = 19;
  std::string_view text() const { return {chars_.data(), SIZE}; }

 private:
  friend std::optional<IsoStamp> isoStamp(DosDate date, DosTime time);
  std::array<char, SIZE> chars_{};
};

// None when the two words are no valid date and time (month 0 or above 12,
// a day the month does not have, hours from 24, minutes or seconds from 60).
std::optional<IsoStamp> isoStamp(DosDate date, DosTime time);

}  // namespace fv
