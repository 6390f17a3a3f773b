// File-name patterns as the old platform matched them.
#pragma once

#include <string_view>

namespace fv {

// Matches a whole name against a pattern, ASCII case-insensitively: '*' any
// run of characters (dots included, possibly none), '?' exactly one. A
// pattern ending in ".*" also matches the names without that extension, so
// "*.*" matches every name, one without a dot too.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// The pattern split at its last '/': the folder part keeps the slash.
std::string_view patternFolder(std::string_view pattern);
std::string_view patternName(std::string_view pattern);

}  // namespace fv
