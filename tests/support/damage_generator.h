// Damage as old disks and copies leave it, made to a clean database: a
// run of zeros, a zeroed sector, random bytes, a bit flipped in a record's
// length, kind or stamp, the end cut off, a sector of another database's
// records, and a few of these at once. Each case says which bytes it
// damaged, so that a test can tell the records it left intact.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fixture_writer.h"

namespace fv::test {

// A record of a clean file, where it lies.
struct PlacedRecord {
  size_t start = 0;
  size_t end = 0;
  int16_t kind = 0;
};
std::vector<PlacedRecord> placedRecords(const Bytes& file);

// Compaction keeps the records in their order: each record of `original`
// is looked for in `file` behind the one found before it, from `from` on,
// which moves past it.
bool holdsInOrder(const Bytes& file, const Bytes& original, const PlacedRecord& r, size_t& from);

struct DamagedSpan {
  size_t start = 0;
  size_t end = 0;
  bool foreign = false;  // another database's bytes: records a reader cannot tell from ours
};

struct DamageCase {
  std::string what;
  Bytes file;
  std::vector<DamagedSpan> spans;
  // Whether the record lay wholly outside every damaged span.
  bool leftIntact(const PlacedRecord& record) const;
  // Whether [start, end) reaches into another database's bytes.
  bool reachesForeignBytes(size_t start, size_t end) const;
};

// One case: one to three spots of damage, each of a kind chosen at random;
// a sector of another file comes from `foreign`.
DamageCase damageOf(const Bytes& clean, const Bytes& foreign, std::mt19937& rng);

}  // namespace fv::test
