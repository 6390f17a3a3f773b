// The directory search as both tools drive it: one search at a time, kept
// between calls, started again after it has reported its end.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/platform.h"

namespace fv {

// A search over matches found in advance (and sorted) by a platform layer,
// handed out one at a time.
class ListedSearch final : public DirSearch {
 public:
  explicit ListedSearch(std::vector<MatchInfo> matches) : matches_(std::move(matches)) {}

  bool next(MatchInfo& match) override {
    if (nextIndex_ >= matches_.size()) return false;
    match = matches_[nextIndex_++];
    return true;
  }

 private:
  std::vector<MatchInfo> matches_;
  size_t nextIndex_ = 0;
};

// 1 with the next match filled in, 0 when there are no more.
int findNextMatch(Platform& sys, std::string_view pattern, uint8_t attributeMask,
                  MatchInfo& match);

}  // namespace fv
