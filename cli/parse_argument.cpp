/*
 * Judges a command-line word by its index first and by its text after that, setting the flag of
 * the switch it names.
 */
#include "cli/parse_argument.h"

#include "common/text/format.h"

namespace fv {

int parseArgument(Platform& sys, const char* argument, int index,
                  std::span<const SwitchEntry> switches) {
  if (index == 0) return ARG_IGNORED;
  if (index == 1) return ARG_FILE_NAME;
  if (argument[0] != '-') {
    print(sys, "Invalid parameter: %s\n", argument);
    return ARG_IGNORED;
  }
  // Only the letter right behind the '-' counts: -silent is -s.
  for (auto it = switches.rbegin(); it != switches.rend(); ++it) {
    // The table is searched from its end, so of two entries with one letter the later wins; a lone
    // "-" matches none.
    if (argument[1] != '\0' && it->letter == argument[1]) {
      if (it->flag != nullptr) *it->flag = it->value;
      return ARG_SWITCH;
    }
  }
  print(sys, "Invalid switch -%s\n", argument + 1);
  return ARG_IGNORED;
}

}  // namespace fv
