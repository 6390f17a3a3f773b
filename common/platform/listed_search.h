// A directory search whose matches a platform layer found in advance, all
// at once, and sorted: the layers list a whole folder and match each name
// by the old platform's rules themselves, so they have every match before
// the first is handed out.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "common/platform/platform.h"

namespace fv {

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

}  // namespace fv
