// A record's values that no field of the form takes, placed in the file's
// "field N" columns: the k-th value of number N goes to the k-th column of
// N, since the first pass gave every record's values a column. Shared by
// the writers of tables (CSV, the workbook).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "export/field_binding.h"

namespace fv {

class StrayCells {
 public:
  using Cell = std::optional<std::span<const uint8_t>>;

  void beginFile(const std::vector<StrayColumn>& strays);
  // One cell for each of the file's stray columns, empty where the record
  // has no value; valid until the next call.
  std::span<const Cell> place(const BoundRecord& fields);

 private:
  const std::vector<StrayColumn>* strays_ = nullptr;
  // Where the columns of each field number begin, -1 where none does.
  std::vector<int32_t> start_;
  std::vector<Cell> cells_;
};

}  // namespace fv
