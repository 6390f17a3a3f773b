/*
 * Maps a record's unmatched values to columns through a table indexed by field number, which
 * beginFile() rebuilds for a file and place() then reads.
 */
#include "export/stray_cells.h"

namespace fv {
namespace {

// Field numbers are 11 bits.
constexpr size_t FIELD_NUMBERS = 2048;

}  // namespace

void StrayCells::beginFile(const std::vector<StrayColumn>& strays) {
  strays_ = &strays;
  start_.assign(FIELD_NUMBERS, -1);
  // Going backwards leaves the lowest index for a number that has several columns.
  for (size_t i = strays.size(); i-- > 0;) start_[strays[i].fieldNumber] = static_cast<int32_t>(i);
  cells_.assign(strays.size(), std::nullopt);
}

std::span<const StrayCells::Cell> StrayCells::place(const BoundRecord& fields) {
  for (Cell& cell : cells_) cell.reset();
  for (const UnmatchedValue& u : fields.unmatched) {
    int32_t start = start_[u.fieldNumber];
    for (size_t i = start < 0 ? cells_.size() : static_cast<size_t>(start);
         i < cells_.size() && (*strays_)[i].fieldNumber == u.fieldNumber; ++i) {
      // A filled cell sends a repeated number on to its next column, so columns of one number must
      // be adjacent.
      if (cells_[i]) continue;
      cells_[i] = u.value;
      break;
    }
  }
  return cells_;
}

}  // namespace fv
