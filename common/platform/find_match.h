// The directory search as both tools drive it: one search at a time, kept
// between calls, started again after it has reported its end.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

// 1 with the next match filled in, 0 when there are no more.
int findNextMatch(Platform& sys, std::string_view pattern, uint8_t attributeMask,
                  MatchInfo& match);

}  // namespace fv
