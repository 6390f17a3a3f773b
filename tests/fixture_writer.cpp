/*
 * Builds database files in memory for tests and takes them apart again. The writer starts with a
 * complete header record; later calls append to the same byte vector or patch it in place, and
 * return the writer so that they can be chained. Appended records stand in call order. Malformed
 * files come from overwriting header bytes after a correct record was encoded, and readStream
 * walks a file by the lengths in its record headers.
 */
#include "tests/fixture_writer.h"

#include <span>

#include "common/bytes.h"
#include "common/record.h"

namespace fv::test {

constexpr size_t FIELD_HEADER_BYTES = 3;

// The length field is taken from the body and has 16 bits, so a body must stay within 65,535
// bytes.
Bytes recordBytes(const RecordSpec& spec) {
  Bytes out(RECORD_HEADER_SIZE);
  RecordHeader header{spec.id, spec.kind, static_cast<uint16_t>(spec.body.size()), spec.date,
                      spec.time};
  encodeRecordHeader(header, std::span<uint8_t, RECORD_HEADER_SIZE>(out.data(), RECORD_HEADER_SIZE));
  out.insert(out.end(), spec.body.begin(), spec.body.end());
  return out;
}

FixtureWriter::FixtureWriter(uint16_t dbType, std::string_view name) {
  Bytes body(FILE_HEADER_SIZE, 0);
  putU16(body, FH_VERSION, FILE_VERSION);
  putU16(body, FH_DB_TYPE, dbType);
  // A longer name is cut at the field's size; a shorter one is followed by the zeros already in
  // the body.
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

// A length of 100 with 10 bytes present gives a header that promises 90 bytes more than follow it.
// It has to be the last piece appended if the file is to end inside the record, since later bytes
// would be read as its body.
FixtureWriter& FixtureWriter::cutShort(int16_t kind, uint16_t length, size_t bytesPresent,
                                       uint32_t id) {
  Bytes rec = recordBytes({kind, Bytes(bytesPresent, 0x41), id});
  putU16(rec, RH_LENGTH, length);
  bytes_.insert(bytes_.end(), rec.begin(), rec.end());
  return *this;
}

// Adds the bytes with no record header, for tails and bodies the other calls cannot produce.
FixtureWriter& FixtureWriter::raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

FixtureWriter& FixtureWriter::headerKind(int16_t kind) {
  putI16(bytes_, RH_KIND, kind);
  return *this;
}

// Patches the first record whatever was appended since. The body keeps its size, so the bytes must
// be matched with raw() where that matters.
FixtureWriter& FixtureWriter::headerLength(uint16_t length) {
  putU16(bytes_, RH_LENGTH, length);
  return *this;
}

// The version lies in the header record's body, hence the offset past the record header.
FixtureWriter& FixtureWriter::version(uint16_t version) {
  putU16(bytes_, RECORD_HEADER_SIZE + FH_VERSION, version);
  return *this;
}

// Length 300 and field number 133 become 0x2C, 0x05, 0x0A: the low seven bits of each, then 2 from
// the length and 1 << 3 from the field number. The third byte has room for lengths up to 1023 and
// field numbers up to 2047; higher bits are dropped.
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

// Owns a single block; another request overwrites it and may move it, so earlier pointers must not
// be used afterwards.
class VectorAllocator final : public BlockAllocator {
 public:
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
  // Copied before the allocator and its block go out of scope.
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

// The file must reach at least to FIRST_RECORD_OFFSET, because the remaining size is computed
// unsigned and would wrap on a shorter one.
StreamContents readStream(const Bytes& file) {
  StreamContents contents;
  size_t position = FIRST_RECORD_OFFSET;
  while (file.size() - position >= RECORD_HEADER_SIZE) {
    RecordHeader header = decodeRecordHeader(
        std::span<const uint8_t, RECORD_HEADER_SIZE>(file.data() + position, RECORD_HEADER_SIZE));
    size_t bodyStart = position + RECORD_HEADER_SIZE;
    // A record whose body is cut off is left out; those before it are returned.
    if (file.size() - bodyStart < header.length) return contents;
    contents.records.push_back({header.kind,
                                Bytes(file.begin() + static_cast<std::ptrdiff_t>(bodyStart),
                                      file.begin() + static_cast<std::ptrdiff_t>(bodyStart + header.length)),
                                header.id, header.date, header.time});
    position = bodyStart + header.length;
  }
  // Five stray bytes at the end are too few for a header: the loop stops before them and this is
  // false.
  contents.endsCleanly = position == file.size();
  return contents;
}

std::vector<RecordSpec> nonFreeRecords(const Bytes& file) {
  std::vector<RecordSpec> kept;
  for (const RecordSpec& r : readStream(file).records)
    if (r.kind != Free) kept.push_back(r);
  return kept;
}

// Id, date and time count too, so an expected record has to set them as well as kind and body.
bool operator==(const RecordSpec& a, const RecordSpec& b) {
  return a.kind == b.kind && a.body == b.body && a.id == b.id && a.date == b.date &&
         a.time == b.time;
}

}  // namespace fv::test
