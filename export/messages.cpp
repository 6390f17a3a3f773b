/*
 * Builds each message as one finished line and passes it to the callback in a single call. The
 * status only climbs, from exported through damaged to failed.
 */
#include "export/messages.h"

#include <algorithm>

namespace fv {

std::string counted(size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

void Messages::say(std::string_view name, std::string_view text) {
  std::string line = "fvexport: ";
  if (!name.empty()) line.append(name).append(": ");
  line.append(text).append("\n");
  put_(line);
}

// The max keeps an earlier failure: damage told after fail() leaves the status at 2.
void Messages::damage(std::string_view name, uint32_t offset, std::string_view text) {
  say(name, "offset " + std::to_string(offset) + ": " + std::string(text));
  status_ = std::max(status_, EXIT_DAMAGED);
}

void Messages::fail(std::string_view name, std::string_view text) {
  say(name, text);
  status_ = EXIT_FAILED;
}

}  // namespace fv
