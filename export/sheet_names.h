// The names of a workbook's sheets: one for each exported file, from its
// database's name, and one for each further sheet that a file's rows go on
// in. A spreadsheet takes a name of at most 31 characters, with none of
// []:*?/\, no apostrophe at either end, not "History", and unlike every
// other sheet's letter case aside.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fv {

constexpr size_t SHEET_NAME_MAX = 31;

class SheetNames {
 public:
  // A name that no sheet has yet, from wanted (UTF-8): the seven
  // characters above made '_', control characters spaces, runs of spaces one, trimmed of
  // spaces and apostrophes, cut to 31 characters; "Sheet" when nothing is
  // left. A name that is taken gets " 2", " 3", ..., cut shorter to fit.
  // Asked again with the same wanted, it gives the next number.
  std::string take(std::string_view wanted);

 private:
  bool isTaken(const std::u32string& name) const;

  std::vector<std::u32string> taken_;  // letter case folded
};

}  // namespace fv
