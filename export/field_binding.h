// The values of a field-coded data record bound to the form's columns: the
// k-th value numbered n goes to the k-th field of the form, in form order,
// whose id is n. A value that no field takes is kept as unmatched, never
// dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/column_names.h"

namespace fv {

struct UnmatchedValue {
  uint16_t fieldNumber = 0;
  std::span<const uint8_t> value;
};

struct BoundRecord {
  // One per column: the value's bytes up to its first NUL, or none when the
  // record holds no value for that field.
  std::vector<std::optional<std::span<const uint8_t>>> cells;
  std::vector<UnmatchedValue> unmatched;
  // A value header or value runs past the end of the body: what came
  // before it is bound, nothing behind it.
  bool damaged = false;
};

// A column for values that no field of the form takes: the occurrence-th
// such value of the field number in a record (from 1).
struct StrayColumn {
  uint16_t fieldNumber = 0;
  uint16_t occurrence = 0;
  std::string name;
};

// How many values of each field number the data records of a file hold at
// most, one record at a time: from it and the form come the columns of
// the values that no field takes.
class FieldNumberTally {
 public:
  FieldNumberTally();
  void add(std::span<const uint8_t> body);
  // In field number order, each named as nameStrays() names it.
  std::vector<StrayColumn> strays(const Form& form, const std::vector<Column>& columns) const;

 private:
  std::vector<uint16_t> most_;
  std::vector<uint16_t> inRecord_;
  std::vector<uint16_t> seenIds_;
};

class FieldBinder {
 public:
  FieldBinder(const Form& form, const std::vector<Column>& columns);
  // Binds the body's values into record, which is emptied first; its
  // buffers are kept from record to record.
  void bind(std::span<const uint8_t> body, BoundRecord& record);

 private:
  // For each field id, the columns of the fields with that id, in form order.
  std::vector<std::vector<size_t>> columnsById_;
  size_t columnCount_;
  // How many values of each id the record at hand has had, and which ids
  // it has had, so that only those are set back to 0.
  std::vector<uint16_t> seen_;
  std::vector<uint16_t> seenIds_;
};

}  // namespace fv
