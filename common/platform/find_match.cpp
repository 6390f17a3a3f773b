/*
 * Steps a single directory search shared by all callers, one match per call.
 */
#include "common/platform/find_match.h"

#include <memory>

namespace fv {
namespace {

std::unique_ptr<DirSearch> runningSearch;

}  // namespace

int findNextMatch(Platform& sys, std::string_view pattern, uint8_t attributeMask,
                  MatchInfo& match) {
  // Pattern and mask count only when a search starts; while one runs, different values are
  // ignored.
  if (!runningSearch) runningSearch = sys.search(pattern, attributeMask);
  if (runningSearch && runningSearch->next(match)) return 1;
  runningSearch.reset();
  return 0;
}

}  // namespace fv
