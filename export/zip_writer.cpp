/*
 * Writes a zip archive front to back without ever seeking: each entry is a local header, the
 * deflated data and a descriptor with the checksum and sizes, which are not known until the data
 * has passed. Entries go strictly one after another, beginEntry, write, endEntry, and are
 * remembered for the central directory that finish puts at the end. The running count in written_
 * gives the offsets recorded there.
 */
#include "export/zip_writer.h"

#include <array>

#include "common/format/bytes.h"

namespace fv {
namespace {

constexpr uint32_t LOCAL_HEADER = 0x04034B50;
constexpr uint32_t DATA_DESCRIPTOR = 0x08074B50;
constexpr uint32_t CENTRAL_HEADER = 0x02014B50;
constexpr uint32_t ZIP64_END = 0x06064B50;
constexpr uint32_t ZIP64_LOCATOR = 0x07064B50;
constexpr uint32_t END = 0x06054B50;
constexpr uint16_t ZIP64_EXTRA = 0x0001;

constexpr uint16_t VERSION_DEFLATE = 20;
constexpr uint16_t VERSION_ZIP64 = 45;
constexpr uint16_t SIZES_BEHIND = 0x0008;  // general-purpose bit 3
constexpr uint16_t DEFLATED = 8;
// Every entry is stamped 1 January 1980, 00:00, the first time the format
// can say: the same export gives the same bytes.
constexpr uint16_t DOS_TIME = 0;
// The month starts at bit 5 and the day at bit 0, with the years since 1980 above them, so this is
// 33.
constexpr uint16_t DOS_DATE = (1 << 5) | 1;

constexpr uint16_t ZIP16_END = 0xFFFF;

}  // namespace

void ZipWriter::put(std::span<const uint8_t> bytes) {
  out_.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Every byte of the archive has to pass through here, or the offsets taken from written_ would
  // be wrong.
  written_ += bytes.size();
}

void ZipWriter::beginEntry(std::string_view name) {
  // The offset is taken before the header is put out, as the directory must point at the header's
  // first byte.
  entry_ = Entry{std::string(name), written_};
  std::array<uint8_t, 30> header{};
  putU32(header, 0, LOCAL_HEADER);
  putU16(header, 4, VERSION_DEFLATE);
  // This flag tells readers that the checksum and sizes follow the data; their fields at 14 to 25
  // stay zero here.
  putU16(header, 6, SIZES_BEHIND);
  putU16(header, 8, DEFLATED);
  putU16(header, 10, DOS_TIME);
  putU16(header, 12, DOS_DATE);
  putU16(header, 26, static_cast<uint16_t>(name.size()));
  put(header);
  put({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

// The deflate of a block before comes out as this one goes in.
void ZipWriter::write(std::span<const uint8_t> bytes) {
  entry_.size += bytes.size();
  putDeflated(deflate_.write(bytes));
}

void ZipWriter::putDeflated(std::span<const uint8_t> bytes) {
  put(bytes);
  entry_.compressed += bytes.size();
}

void ZipWriter::endEntry() {
  // The last deflated bytes must be out and counted, and the checksum handed over, before the
  // descriptor is filled in.
  putDeflated(deflate_.end(entry_.crc));
  std::array<uint8_t, 16> descriptor{};
  putU32(descriptor, 0, DATA_DESCRIPTOR);
  putU32(descriptor, 4, entry_.crc);
  putU32(descriptor, 8, static_cast<uint32_t>(entry_.compressed));
  putU32(descriptor, 12, static_cast<uint32_t>(entry_.size));
  put(descriptor);
  // entry_ is moved from here and holds nothing of use until beginEntry sets it anew.
  entries_.push_back(std::move(entry_));
}

// A value that needs Zip64 stands as all ones in its 32-bit field, and in
// full in the extra field, in the order the format gives.
void ZipWriter::putCentralHeader(const Entry& entry) {
  std::vector<uint8_t> extra;
  // Besides giving the 32-bit field, a call may append to extra, so the order of the calls is the
  // order of the values there: size, compressed size, offset, although the compressed size comes
  // first in the header. If only the offset is too large, extra holds its 8 bytes alone.
  auto put32 = [&](uint64_t value) {
    if (value < zip64From_) return static_cast<uint32_t>(value);
    extra.resize(extra.size() + 8);
    putU64(extra, extra.size() - 8, value);
    return static_cast<uint32_t>(ZIP32_END);
  };
  std::array<uint8_t, 46> header{};
  putU32(header, 24, put32(entry.size));
  putU32(header, 20, put32(entry.compressed));
  putU32(header, 42, put32(entry.offset));
  if (!extra.empty()) {
    std::array<uint8_t, 4> tag{};
    putU16(tag, 0, ZIP64_EXTRA);
    // The length is taken before the tag goes in front, since it counts the values only: 8 for one
    // value, though the whole field is then 12 bytes.
    putU16(tag, 2, static_cast<uint16_t>(extra.size()));
    extra.insert(extra.begin(), tag.begin(), tag.end());
  }
  // Must come after the three put32 calls, which decide whether there is an extra field.
  uint16_t version = extra.empty() ? VERSION_DEFLATE : VERSION_ZIP64;
  putU32(header, 0, CENTRAL_HEADER);
  putU16(header, 4, version);
  putU16(header, 6, version);
  putU16(header, 8, SIZES_BEHIND);
  putU16(header, 10, DEFLATED);
  putU16(header, 12, DOS_TIME);
  putU16(header, 14, DOS_DATE);
  putU32(header, 16, entry.crc);
  putU16(header, 28, static_cast<uint16_t>(entry.name.size()));
  putU16(header, 30, static_cast<uint16_t>(extra.size()));
  put(header);
  put({reinterpret_cast<const uint8_t*>(entry.name.data()), entry.name.size()});
  put(extra);
}

void ZipWriter::finish() {
  // Noted before the first central header, because written_ moves on with each of them; the
  // difference afterwards is the directory's size.
  uint64_t directoryOffset = written_;
  for (const Entry& entry : entries_) putCentralHeader(entry);
  putEnd(directoryOffset, written_ - directoryOffset);
}

// The Zip64 end record and its locator go in front of the classic end
// record whenever one of its fields cannot hold its value.
void ZipWriter::putEnd(uint64_t directoryOffset, uint64_t directorySize) {
  const uint64_t count = entries_.size();
  const bool zip64 = count >= ZIP16_END || directoryOffset >= zip64From_ ||
                     directorySize >= zip64From_;
  if (zip64) {
    uint64_t recordOffset = written_;
    std::array<uint8_t, 56> record{};
    putU32(record, 0, ZIP64_END);
    // The record's size leaves out its signature and this field itself, 4 + 8 bytes: 56 - 12 = 44.
    putU64(record, 4, record.size() - 12);
    putU16(record, 12, VERSION_ZIP64);
    putU16(record, 14, VERSION_ZIP64);
    putU64(record, 24, count);
    putU64(record, 32, count);
    putU64(record, 40, directorySize);
    putU64(record, 48, directoryOffset);
    put(record);
    std::array<uint8_t, 20> locator{};
    putU32(locator, 0, ZIP64_LOCATOR);
    // Points at the Zip64 record just written; readers find the locator directly in front of the
    // classic end record, and the record through it.
    putU64(locator, 8, recordOffset);
    putU32(locator, 16, 1);
    put(locator);
  }
  auto field32 = [&](uint64_t value) {
    // The same threshold as for zip64 above, so a field of all ones always has its full value in
    // the Zip64 record.
    return static_cast<uint32_t>(value >= zip64From_ ? ZIP32_END : value);
  };
  uint16_t count16 = static_cast<uint16_t>(count >= ZIP16_END ? ZIP16_END : count);
  std::array<uint8_t, 22> end{};
  putU32(end, 0, END);
  putU16(end, 8, count16);
  putU16(end, 10, count16);
  putU32(end, 12, field32(directorySize));
  putU32(end, 16, field32(directoryOffset));
  put(end);
}

bool ZipEntrySink::emit(std::string_view bytes) {
  zip_.write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  // ZipWriter::write returns nothing, so a failure is read from the sink beneath the archive.
  return !archive_.failed();
}

}  // namespace fv
