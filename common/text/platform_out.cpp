#include "common/text/platform_out.h"

#include <algorithm>

namespace fv {

void PlatformOut::fill(char c, size_t count) {
  while (count > 0) {
    size_t n = std::min(count, Platform::OUT_ROOM);
    char* p = reserve(n);
    std::memset(p, c, n);
    commit(p + n);
    count -= n;
  }
}

// What is built goes out first; then the whole room is taken, so that a
// line of many pieces asks for room once.
char* PlatformOut::moreRoom() {
  flush();
  at_ = sys_.reserveOut(Platform::OUT_ROOM);
  end_ = at_ + Platform::OUT_ROOM;
  return at_;
}

// A text larger than the room goes out on its own, behind what is built.
void PlatformOut::putLong(std::string_view text) {
  flush();
  sys_.writeOut(text);
}

}  // namespace fv
