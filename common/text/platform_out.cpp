#include "common/text/platform_out.h"

namespace fv {

void PlatformOut::open(size_t n) {
  flush();
  size_t size = std::max(n, WINDOW);
  next_ = sys_.reserveOut(size);
  end_ = next_ + size;
}

void PlatformOut::close() {
  sys_.commitOut(next_);
  next_ = end_ = nullptr;
}

// A piece larger than the room left: in a new window, or on its own when it
// is as long as a window.
void PlatformOut::putBeyond(std::string_view text) {
  if (text.size() >= WINDOW) {
    flush();
    sys_.writeOut(text);
    return;
  }
  open(text.size());
  copyShort(next_, text.data(), text.size());
  next_ += text.size();
}

}  // namespace fv
