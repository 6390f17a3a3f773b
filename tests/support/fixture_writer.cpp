/*
 * Builds database files in memory and writes large mixed ones to disk. recordBytes turns a spec
 * into header and body, and both FixtureWriter and writeMixedDatabase rest on it. The writer
 * starts with the header record and appends in call order, while its header setters patch bytes
 * already in place. The mixed database draws its record kinds, contents, dates and times from one
 * seeded generator, so adding or moving a draw changes all that is drawn after it.
 */
#include "tests/support/fixture_writer.h"

#include <cstdio>
#include <span>
#include <string>

#include "common/format/bytes.h"
#include "common/format/record.h"

namespace fv::test {

constexpr size_t FIELD_HEADER_BYTES = 3;

// The header holds a 16-bit length, so a body may have at most 65,535 bytes.
Bytes recordBytes(const RecordSpec& spec) {
  Bytes out(RECORD_HEADER_SIZE);
  RecordHeader header{spec.id, spec.kind, static_cast<uint16_t>(spec.body.size()), spec.date,
                      spec.time};
  encodeRecordHeader(header, std::span<uint8_t, RECORD_HEADER_SIZE>(out.data(), RECORD_HEADER_SIZE));
  out.insert(out.end(), spec.body.begin(), spec.body.end());
  return out;
}

FixtureWriter::FixtureWriter(DbType dbType, std::string_view name) {
  Bytes body(FILE_HEADER_SIZE, 0);
  putU16(body, FH_VERSION, FILE_VERSION);
  putU16(body, FH_DB_TYPE, dbType);
  // A longer name is cut, and a shorter one is followed by the zeros already in the body. A name
  // that fills the field has no zero after it there.
  for (size_t i = 0; i < name.size() && i < FILE_NAME_SIZE; ++i)
    body[FH_NAME + i] = static_cast<uint8_t>(name[i]);
  bytes_ = recordBytes({Header, body});
}

FixtureWriter& FixtureWriter::record(const RecordSpec& spec) {
  Bytes rec = recordBytes(spec);
  bytes_.insert(bytes_.end(), rec.begin(), rec.end());
  return *this;
}

FixtureWriter& FixtureWriter::record(int16_t kind, Bytes body, uint32_t id) {
  return record(RecordSpec{kind, std::move(body), id});
}

FixtureWriter& FixtureWriter::cutShort(int16_t kind, uint16_t length, size_t bytesPresent,
                                       uint32_t id) {
  Bytes rec = recordBytes({kind, Bytes(bytesPresent, 0x41), id});
  // recordBytes declared the bytes present, so the length is overwritten afterwards: length 100
  // with 10 bytes present gives 22 bytes that declare 100. Anything appended later falls where the
  // rest of the body is expected.
  putU16(rec, RH_LENGTH, length);
  bytes_.insert(bytes_.end(), rec.begin(), rec.end());
  return *this;
}

FixtureWriter& FixtureWriter::raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

FixtureWriter& FixtureWriter::headerKind(int16_t kind) {
  // The header record stands at offset 0, so this works however many records follow.
  putI16(bytes_, RH_KIND, kind);
  return *this;
}

FixtureWriter& FixtureWriter::headerLength(uint16_t length) {
  // Changes only the declared length; the header's body keeps its size.
  putU16(bytes_, RH_LENGTH, length);
  return *this;
}

FixtureWriter& FixtureWriter::version(uint16_t version) {
  putU16(bytes_, RECORD_HEADER_SIZE + FH_VERSION, version);
  return *this;
}

// Length and field number are split over three bytes: the low 7 bits of each in the first two,
// then length bits 7 to 9 and number bits 7 to 10 in the third. 300 bytes in field 200 give 0x2C,
// 0x48, 0x0A. Lengths above 1023 or numbers above 2047 do not fit.
Bytes fieldValue(uint16_t fieldNumber, std::string_view value) {
  auto n = static_cast<uint16_t>(value.size());
  Bytes out(FIELD_HEADER_BYTES + value.size());
  out[0] = static_cast<uint8_t>(n & 0x7F);
  out[1] = static_cast<uint8_t>(fieldNumber & 0x7F);
  out[2] = static_cast<uint8_t>(((n >> 7) & 0x07) | (((fieldNumber >> 7) & 0x0F) << 3));
  for (size_t i = 0; i < value.size(); ++i) out[FIELD_HEADER_BYTES + i] = static_cast<uint8_t>(value[i]);
  return out;
}

namespace {

class VectorAllocator final : public BlockAllocator {
 public:
  // One block at a time: another request reuses the vector, so earlier pointers must not be used
  // after it.
  uint8_t* allocateZeroed(uint16_t n) override {
    block.assign(n, 0);
    return block.data();
  }
  Bytes block;
};

}  // namespace

Bytes templateDefBytes(const TemplateLayout& layout, const TemplateWindow& window) {
  VectorAllocator allocator;
  std::span<uint8_t> body = buildTemplateDef(layout, window, allocator);
  // A span owns nothing and the allocator's block ends with this function, so the bytes are copied
  // out.
  return Bytes(body.begin(), body.end());
}

Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace fv::test

namespace fv::test {

bool operator==(const RecordSpec& a, const RecordSpec& b) {
  return a.kind == b.kind && a.body == b.body && a.id == b.id && a.date == b.date &&
         a.time == b.time;
}

}  // namespace fv::test

namespace fv::test {
namespace {


// A fixed-seed generator, so that every run writes the same bytes.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t below(uint32_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the high bits, since the low bits of such a generator repeat after short periods. n
    // must not be 0.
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
  // Cuts to the exact length, so the text can end within a word or on a blank: "Oak Miller" cut to
  // 4 is "Oak ".
  text.resize(length);
  return text;
}

// A data record: 5 to 14 field values ended by a 0 byte, about 300
// bytes, as a filled-in form gives.
Bytes formBody(Random& rng) {
  Bytes body;
  uint32_t fields = rng.between(5, 14);
  for (uint16_t field = 1; field <= fields; ++field) {
    Bytes value = fieldValue(field, words(rng, rng.between(10, 46)));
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
RecordSpec mixedRecord(Random& rng, uint32_t id, DbType dbType) {
  // Packed as a DOS date, with years counted from 1980: 15 March 1990 is 10 << 9 | 3 << 5 | 15 =
  // 5231. Days stop at 28 so that every month has them.
  uint16_t date = static_cast<uint16_t>((rng.between(8, 30) << 9) | (rng.between(1, 12) << 5) |
                                        rng.between(1, 28));
  // Seconds are stored halved, hence 0 to 29: 14:30:08 is 14 << 11 | 30 << 5 | 4 = 29636.
  uint16_t time = static_cast<uint16_t>((rng.between(0, 23) << 11) | (rng.between(0, 59) << 5) |
                                        rng.between(0, 29));
  uint32_t pick = rng.below(100);
  if (pick < 45) return {Base, formBody(rng), id, date, time};
  if (pick < 85) return {Key, textBytes(keyText(rng)), id, date, time};
  if (pick < 95) return {Free, Bytes(rng.between(20, 500), 0), id, date, time};
  static const int16_t OTHER_KINDS[] = {4, 6, 7, 8};
  // Only a user-defined template database gets templates, for 1 pick in 100; in others pick 95
  // falls through to the kinds below.
  if (pick == 95 && dbType == UserDefinedTemplate)
    return {Template, Bytes(rng.between(100, 400), 0), id, date, time};
  return {OTHER_KINDS[rng.below(4)], Bytes(rng.between(10, 120), 0x55), id, date, time};
}

}  // namespace

// Written record by record, so that the writer stays small.
bool writeMixedDatabase(const std::string& path, DbType dbType, long recordCount, uint64_t seed) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  Bytes head = FixtureWriter(dbType, "LARGE DATABASE").bytes();
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  Random rng(seed);
  for (long i = 0; ok && i < recordCount; ++i) {
    // Two records in a row share an id: i = 0 and 1 give 1, i = 2 and 3 give 2.
    Bytes record = recordBytes(mixedRecord(rng, static_cast<uint32_t>(i / 2 + 1), dbType));
    ok = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  }
  // Closes first, so the file is closed after a failed write too, and a failure to flush buffered
  // bytes is reported.
  return std::fclose(f) == 0 && ok;
}

}  // namespace fv::test
