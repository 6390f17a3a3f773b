/*
 * Sorts a data record's values into the form's columns by field number, and works out how many
 * extra columns the values that fit nowhere need. Both jobs walk a body with nextFieldValue and
 * tell values that share a number apart by their order in the record. The tally must have taken
 * its records through add before strays is called, while a binder is set up once and then reused
 * for one bind after another.
 */
#include "export/field_binding.h"

#include <algorithm>
#include <cstring>

#include "common/format/field_value.h"
#include "export/plain_run.h"

namespace fv {
namespace {

// Field numbers are 11 bits.
constexpr size_t FIELD_NUMBER_COUNT = 2048;

// Copied in because the address need not be aligned. A byte equal to zero turns its lane to all
// ones, so a NUL leaves one half nonzero.
bool lanesHoldNul(const uint8_t* at) {
  ByteLanes v;
  std::memcpy(&v, at, sizeof v);
  ByteLanes nul = v == 0;
  uint64_t halves[2];
  std::memcpy(halves, &nul, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

bool wordHoldsNul(const uint8_t* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return hasZeroByte(word);
}

// Whether the text holds a NUL, looked at sixteen bytes at a time and the
// last bytes as the piece that ends with them: values are short, and most
// have none.
bool holdsNul(std::span<const uint8_t> text) {
  constexpr size_t LANES = sizeof(ByteLanes);
  constexpr size_t WORD = sizeof(uint64_t);
  const uint8_t* at = text.data();
  const size_t n = text.size();
  if (n >= LANES) {
    bool nul = false;
    for (size_t i = 0; i + LANES <= n; i += LANES) nul |= lanesHoldNul(at + i);
    // Overlaps the piece before it when n is no multiple of 16: for 20 bytes the pieces start at 0
    // and 4, and nothing past the end is read.
    nul |= lanesHoldNul(at + n - LANES);
    return nul;
  }
  if (n >= WORD) {
    bool nul = wordHoldsNul(at);
    nul |= wordHoldsNul(at + n - WORD);
    return nul;
  }
  return std::memchr(at, 0, n) != nullptr;
}

// The result is a view into the given bytes, not a copy.
std::span<const uint8_t> upToNul(std::span<const uint8_t> text) {
  if (!holdsNul(text)) return text;
  const void* nul = std::memchr(text.data(), 0, text.size());
  return text.first(static_cast<size_t>(static_cast<const uint8_t*>(nul) - text.data()));
}

}  // namespace

FieldNumberTally::FieldNumberTally()
    : most_(FIELD_NUMBER_COUNT, 0), inRecord_(FIELD_NUMBER_COUNT, 0) {}

void FieldNumberTally::add(std::span<const uint8_t> body) {
  size_t position = 0;
  while (std::optional<FieldValue> v = nextFieldValue(body, position)) {
    if (inRecord_[v->fieldNumber]++ == 0) seenIds_.push_back(v->fieldNumber);
    position = v->next;
  }
  // Keeps the highest count one record reached, not a sum, and resets just the counters this
  // record touched.
  for (uint16_t id : seenIds_) {
    most_[id] = std::max(most_[id], inRecord_[id]);
    inRecord_[id] = 0;
  }
  seenIds_.clear();
}

std::vector<StrayColumn> FieldNumberTally::strays(const Form& form,
                                                  const std::vector<Column>& columns) const {
  std::vector<uint16_t> fields(FIELD_NUMBER_COUNT, 0);
  for (const Column& c : columns) {
    int16_t id = form.fields[c.field].id;
    if (id > 0 && static_cast<size_t>(id) < FIELD_NUMBER_COUNT) ++fields[static_cast<size_t>(id)];
  }
  std::vector<StrayColumn> strays;
  // With one column for field 5 and a record that holds three such values, k runs over 1 and 2,
  // giving two stray columns.
  for (size_t n = 0; n < FIELD_NUMBER_COUNT; ++n)
    for (uint16_t k = 1; fields[n] + k <= most_[n]; ++k)
      strays.push_back({static_cast<uint16_t>(n), k, {}});
  nameStrays(columns, strays);
  return strays;
}

FieldBinder::FieldBinder(const Form& form, const std::vector<Column>& columns)
    : columnsById_(FIELD_NUMBER_COUNT), columnCount_(columns.size()), seen_(FIELD_NUMBER_COUNT, 0) {
  for (size_t c = 0; c < columns.size(); ++c) {
    int16_t id = form.fields[columns[c].field].id;
    if (id > 0 && static_cast<size_t>(id) < FIELD_NUMBER_COUNT)
      columnsById_[static_cast<size_t>(id)].push_back(c);
  }
}

void FieldBinder::bind(std::span<const uint8_t> body, BoundRecord& record) {
  record.cells.assign(columnCount_, std::nullopt);
  record.unmatched.clear();
  size_t position = 0;
  while (std::optional<FieldValue> v = nextFieldValue(body, position)) {
    const std::vector<size_t>& candidates = columnsById_[v->fieldNumber];
    // The first value of a number takes its first column, the second the next; those beyond the
    // last column go to unmatched.
    uint16_t k = seen_[v->fieldNumber]++;
    if (k == 0) seenIds_.push_back(v->fieldNumber);
    if (k < candidates.size())
      record.cells[candidates[k]] = upToNul(v->value);
    else
      record.unmatched.push_back({v->fieldNumber, upToNul(v->value)});
    position = v->next;
  }
  for (uint16_t id : seenIds_) seen_[id] = 0;
  seenIds_.clear();
  // A zero byte where the walk stopped counts as a proper end, any other as damage.
  record.damaged = position < body.size() && body[position] != 0;
}

}  // namespace fv
