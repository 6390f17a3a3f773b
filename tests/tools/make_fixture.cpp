// Writes database files with the fixture writer:
//   fvfixture sample FILE     the small sample database of the Quick start
//   fvfixture large FILE      the benchmark's database: a million records,
//                             about 180 MB, of a user-defined template type
//   fvfixture large102 FILE   the same mix in a name-and-address database,
//                             for the converter
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/record.h"
#include "tests/fixture_writer.h"

namespace {

using fv::test::Bytes;
using fv::test::FixtureWriter;
using fv::test::textBytes;

Bytes sampleDatabase() {
  FixtureWriter w(100, "SAMPLE NOTES");
  w.record({fv::Base, textBytes("Call the printer about the spring catalogue."), 1, 0x1C6F, 0x73C4});
  w.record({fv::Key, textBytes("PRINTER"), 1, 0x1C6F, 0x73C4});
  w.record({fv::Free, Bytes(100, 0), 2});
  w.record({fv::Base, textBytes("Dentist on Tuesday at nine."), 3, 0x1C70, 0x4800});
  w.record({fv::Key, textBytes("DENTIST"), 3, 0x1C70, 0x4800});
  w.record({fv::Free, Bytes(40, 0), 4});
  w.record({fv::Base, textBytes("Order more index cards."), 5, 0x1C71, 0x5A00});
  w.record({fv::Key, textBytes("CARDS"), 5, 0x1C71, 0x5A00});
  return w.bytes();
}

bool writeFile(const char* path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

constexpr uint16_t DB_USER_TEMPLATE = 104;
constexpr uint16_t DB_NAME_ADDRESS = 102;
constexpr long LARGE_RECORD_COUNT = 1000000;
constexpr uint64_t LARGE_SEED = 0x5EED2026;

// A fixed-seed generator, so that every run writes the same bytes.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t below(uint32_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33) % n;
  }
  uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }

 private:
  uint64_t state_;
};

std::string words(Random& rng, uint32_t length) {
  static const char* const WORDS[] = {"Miller", "Anna",   "Street", "Oak",    "Road",   "Berlin",
                                      "call",   "back",   "about",  "the",    "order",  "Smith",
                                      "office", "Friday", "meeting", "notes", "phone",  "Lane"};
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    text += WORDS[rng.below(sizeof WORDS / sizeof WORDS[0])];
  }
  text.resize(length);
  return text;
}

// A data record: 5 to 14 field values ended by a 0 byte, about 300
// bytes, as a filled-in form gives.
Bytes formBody(Random& rng) {
  Bytes body;
  uint32_t fields = rng.between(5, 14);
  for (uint16_t field = 1; field <= fields; ++field) {
    Bytes value = fv::test::fieldValue(field, words(rng, rng.between(10, 46)));
    body.insert(body.end(), value.begin(), value.end());
  }
  body.push_back(0);
  return body;
}

std::string keyText(Random& rng) {
  std::string key = words(rng, rng.between(6, 30));
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// About 45% data records, 40% keys, 10% free records and 5% of other
// kinds: templates, kinds 4, 6 and 7 that stay, and kind 8 that goes.
fv::test::RecordSpec largeRecord(Random& rng, uint32_t id, uint16_t dbType) {
  uint16_t date = static_cast<uint16_t>((rng.between(8, 30) << 9) | (rng.between(1, 12) << 5) |
                                        rng.between(1, 28));
  uint16_t time = static_cast<uint16_t>((rng.between(0, 23) << 11) | (rng.between(0, 59) << 5) |
                                        rng.between(0, 29));
  uint32_t pick = rng.below(100);
  if (pick < 45) return {fv::Base, formBody(rng), id, date, time};
  if (pick < 85) return {fv::Key, textBytes(keyText(rng)), id, date, time};
  if (pick < 95) return {fv::Free, Bytes(rng.between(20, 500), 0), id, date, time};
  static const int16_t OTHER_KINDS[] = {4, 6, 7, 8};
  if (pick == 95 && dbType == DB_USER_TEMPLATE)
    return {fv::Template, Bytes(rng.between(100, 400), 0), id, date, time};
  return {OTHER_KINDS[rng.below(4)], Bytes(rng.between(10, 120), 0x55), id, date, time};
}

// Written record by record, so that the writer stays small.
bool writeLargeDatabase(const char* path, uint16_t dbType) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  Bytes head = FixtureWriter(dbType, "LARGE DATABASE").bytes();
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  Random rng(LARGE_SEED);
  for (long i = 0; ok && i < LARGE_RECORD_COUNT; ++i) {
    Bytes record = fv::test::recordBytes(largeRecord(rng, static_cast<uint32_t>(i / 2 + 1), dbType));
    ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "sample") == 0)
    return writeFile(argv[2], sampleDatabase()) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "large") == 0)
    return writeLargeDatabase(argv[2], DB_USER_TEMPLATE) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "large102") == 0)
    return writeLargeDatabase(argv[2], DB_NAME_ADDRESS) ? 0 : 1;
  std::printf("usage: fvfixture sample|large|large102 FILE\n");
  return 1;
}
