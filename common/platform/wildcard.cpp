/*
 * Matches names against '*' and '?' patterns, ignoring ASCII case, and splits a pattern at its
 * last slash into folder and name.
 */
#include "common/platform/wildcard.h"

namespace fv {
namespace {

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Greedy matching with one backtrack point: the last '*' seen takes one
// more character whenever the rest fails to match.
bool matchWhole(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The star takes one more character: with "*ab" on "aab", 'b' fails at the second 'a', so
      // matching restarts there and succeeds.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  if (matchWhole(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    // Only a name without a dot gets this second try: "READ*.*" takes "README" as "READ*".
    return name.find('.') == std::string_view::npos &&
           matchWhole(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::string_view patternFolder(std::string_view pattern) {
  size_t slash = pattern.rfind('/');
  // Without a slash the folder is empty, so patternName returns the whole pattern.
  return slash == std::string_view::npos ? std::string_view() : pattern.substr(0, slash + 1);
}

std::string_view patternName(std::string_view pattern) {
  return pattern.substr(patternFolder(pattern).size());
}

}  // namespace fv
