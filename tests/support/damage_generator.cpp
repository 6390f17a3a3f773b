/*
 * Makes a damaged copy of a clean database and lists the byte spans it touched. damageOf draws one
 * to three spots; each damaging function alters the bytes in place, adds its span and extends the
 * text that describes the case. All chance comes from the caller's generator, so the same
 * generator state and inputs give the same case. A test can then hold the records found by
 * placedRecords against the spans, and look for their bytes in another file with holdsInOrder.
 */
#include "tests/support/damage_generator.h"

#include <algorithm>

#include "common/format/record.h"

namespace fv::test {
namespace {

constexpr size_t SECTOR = 512;

// A number from 0 to n - 1; for n = 0 it gives 0 and draws nothing from the generator.
size_t below(std::mt19937& rng, size_t n) { return n == 0 ? 0 : rng() % n; }

// A span of the file past the header record, of at most `longest` bytes.
DamagedSpan spanIn(const Bytes& file, std::mt19937& rng, size_t longest) {
  // The file must reach at least to FIRST_RECORD_OFFSET, or the unsigned subtraction wraps.
  size_t start = FIRST_RECORD_OFFSET + below(rng, file.size() - FIRST_RECORD_OFFSET);
  size_t length = 1 + below(rng, longest);
  return {start, std::min(file.size(), start + length)};
}

void zeroRun(DamageCase& c, std::mt19937& rng) {
  DamagedSpan s = spanIn(c.file, rng, 64);
  std::fill(c.file.begin() + static_cast<long>(s.start), c.file.begin() + static_cast<long>(s.end), 0);
  c.spans.push_back(s);
  c.what += " zeros at " + std::to_string(s.start) + "+" + std::to_string(s.end - s.start) + ";";
}

void randomBytes(DamageCase& c, std::mt19937& rng) {
  DamagedSpan s = spanIn(c.file, rng, 64);
  for (size_t i = s.start; i < s.end; ++i) c.file[i] = static_cast<uint8_t>(rng());
  c.spans.push_back(s);
  c.what += " random bytes at " + std::to_string(s.start) + "+" + std::to_string(s.end - s.start) + ";";
}

// A whole sector, where the file's sectors lie.
DamagedSpan sectorIn(const Bytes& file, std::mt19937& rng) {
  // Sector 0 is never chosen. A file of 1300 bytes has two whole sectors, so both draws, 0 and 1,
  // give 512 to 1024. A file shorter than a sector gives a start behind its end, which the callers
  // test for.
  size_t sectors = file.size() / SECTOR;
  size_t start = std::max<size_t>(1, below(rng, sectors)) * SECTOR;
  return {start, std::min(file.size(), start + SECTOR)};
}

void zeroSector(DamageCase& c, std::mt19937& rng) {
  DamagedSpan s = sectorIn(c.file, rng);
  if (s.start >= s.end) return zeroRun(c, rng);
  std::fill(c.file.begin() + static_cast<long>(s.start), c.file.begin() + static_cast<long>(s.end), 0);
  c.spans.push_back(s);
  c.what += " zeroed sector at " + std::to_string(s.start) + ";";
}

void foreignSector(DamageCase& c, const Bytes& foreign, std::mt19937& rng) {
  DamagedSpan s = sectorIn(c.file, rng);
  DamagedSpan from = sectorIn(foreign, rng);
  if (s.start >= s.end || from.end - from.start < s.end - s.start) return zeroRun(c, rng);
  std::copy(foreign.begin() + static_cast<long>(from.start),
            foreign.begin() + static_cast<long>(from.start + (s.end - s.start)),
            c.file.begin() + static_cast<long>(s.start));
  s.foreign = true;
  c.spans.push_back(s);
  c.what += " another file's sector at " + std::to_string(s.start) + ";";
}

// A bit of one field of a record's header: the record itself is damaged.
void flipInHeader(DamageCase& c, std::mt19937& rng, size_t field, const char* name) {
  // The records are read from the file as damaged so far, so an earlier spot can shorten the list
  // or shift it.
  std::vector<PlacedRecord> records = placedRecords(c.file);
  if (records.empty()) return zeroRun(c, rng);
  const PlacedRecord& r = records[below(rng, records.size())];
  c.file[r.start + field + below(rng, 2)] ^= static_cast<uint8_t>(1u << below(rng, 8));
  // The span is the whole header, though one bit changed: any overlap is enough for leftIntact to
  // rule the record out.
  c.spans.push_back({r.start, r.start + RECORD_HEADER_SIZE});
  c.what += std::string(" a bit of the ") + name + " at " + std::to_string(r.start) + ";";
}

void cutEnd(DamageCase& c, std::mt19937& rng) {
  size_t at = FIRST_RECORD_OFFSET + below(rng, c.file.size() - FIRST_RECORD_OFFSET);
  // The span is noted before the resize, while the file still has its old size.
  c.spans.push_back({at, c.file.size()});
  c.file.resize(at);
  c.what += " cut at " + std::to_string(at) + ";";
}

}  // namespace

std::vector<PlacedRecord> placedRecords(const Bytes& file) {
  std::vector<PlacedRecord> records;
  for (size_t at = FIRST_RECORD_OFFSET; at + RECORD_HEADER_SIZE <= file.size();) {
    RecordHeader h = decodeRecordHeader(
        std::span<const uint8_t, RECORD_HEADER_SIZE>(file.data() + at, RECORD_HEADER_SIZE));
    size_t end = at + RECORD_HEADER_SIZE + h.length;
    // A length that points past the end of the file stops the walk, and the records found before
    // it are kept.
    if (end > file.size()) break;
    records.push_back({at, end, h.kind});
    at = end;
  }
  return records;
}

// The offsets in r belong to `original`. As `from` moves past each match, two identical records
// need two copies in `file`; on a miss `from` stays where it was.
bool holdsInOrder(const Bytes& file, const Bytes& original, const PlacedRecord& r, size_t& from) {
  auto first = original.begin() + static_cast<long>(r.start);
  auto last = original.begin() + static_cast<long>(r.end);
  auto found = std::search(file.begin() + static_cast<long>(from), file.end(), first, last);
  if (found == file.end()) return false;
  from = static_cast<size_t>(found - file.begin()) + (r.end - r.start);
  return true;
}

bool DamageCase::leftIntact(const PlacedRecord& record) const {
  // Bounds are half-open: with a span of 600 to 664, a record ending at 600 is intact and one
  // starting at 663 is not.
  if (record.end > file.size()) return false;
  return std::all_of(spans.begin(), spans.end(), [&](const DamagedSpan& s) {
    return record.end <= s.start || record.start >= s.end;
  });
}

bool DamageCase::reachesForeignBytes(size_t start, size_t end) const {
  return std::any_of(spans.begin(), spans.end(), [&](const DamagedSpan& s) {
    return s.foreign && start < s.end && end > s.start;
  });
}

DamageCase damageOf(const Bytes& clean, const Bytes& foreign, std::mt19937& rng) {
  DamageCase c{"", clean, {}};
  size_t spots = 1 + below(rng, 3);
  for (size_t i = 0; i < spots; ++i) {
    switch (below(rng, 9)) {
      case 0: zeroRun(c, rng); break;
      case 1: zeroSector(c, rng); break;
      case 2: randomBytes(c, rng); break;
      case 3: flipInHeader(c, rng, RH_LENGTH, "length"); break;
      case 4: flipInHeader(c, rng, RH_KIND, "kind"); break;
      case 5: flipInHeader(c, rng, RH_DATE, "stamp"); break;
      case 6: foreignSector(c, foreign, rng); break;
      // Only the last spot may cut the end, so the other spots work on a file of full length.
      case 7: if (i + 1 == spots) cutEnd(c, rng); else zeroRun(c, rng); break;
      default: zeroRun(c, rng); randomBytes(c, rng); break;
    }
  }
  return c;
}

}  // namespace fv::test
