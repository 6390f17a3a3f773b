#include "common/format/plausibility.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "common/format/calendar_key.h"
#include "common/format/dos_date.h"
#include "common/format/field_value.h"
#include "common/format/bytes.h"
#include "common/format/template_def.h"

namespace fv {
namespace {

// The span is read in pieces of this much, each overlapping the next by a
// header less one byte, so that every header lies whole in one piece.
constexpr size_t SCAN_PIECE = 4096;

bool knownKind(int16_t kind) {
  return kind == Base || kind == Key || kind == Free || kind == Template;
}

RecordHeader headerIn(std::span<const uint8_t> bytes, size_t at) {
  return decodeRecordHeader(bytes.subspan(at).first<RECORD_HEADER_SIZE>());
}

// The header at `end`, behind a plausible one, or the end of the file.
ChainSearch chainGoesOn(File& file, int64_t fileLength, int64_t end) {
  if (end == fileLength) return ChainSearch::Found;
  if (end + static_cast<int64_t>(RECORD_HEADER_SIZE) > fileLength) return ChainSearch::None;
  std::array<uint8_t, RECORD_HEADER_SIZE> bytes{};
  if (!readAt(file, end, bytes.data(), RECORD_HEADER_SIZE)) return ChainSearch::ReadFailed;
  return plausibleInWalk(decodeRecordHeader(bytes), end, fileLength) ? ChainSearch::Found
                                                                       : ChainSearch::None;
}

}  // namespace

namespace {

// The length of each month a date can name, by the date's year and month
// bits together (its top 11), and 0 for the months that are none: the walk
// checks the stamp of every record it passes, and with one look-up and a
// few comparisons, none of them a branch, the check costs it little.
using StampMonthLengths = std::array<uint8_t, 1 << (16 - DATE_MONTH_SHIFT)>;

constexpr StampMonthLengths makeStampMonthLengths() {
  StampMonthLengths table{};
  constexpr size_t MONTHS = 1 << (DATE_YEAR_SHIFT - DATE_MONTH_SHIFT);
  for (size_t at = 0; at < table.size(); ++at) {
    size_t month = at % MONTHS;
    auto year = static_cast<int16_t>(FIRST_STAMP_YEAR + static_cast<int16_t>(at / MONTHS));
    if (month >= 1 && month <= 12)
      table[at] = static_cast<uint8_t>(monthLengths[static_cast<size_t>(isLeapYear(year))][month]);
  }
  return table;
}

constexpr StampMonthLengths STAMP_MONTH_LENGTHS = makeStampMonthLengths();

}  // namespace

bool plausibleStamp(uint16_t date, uint16_t time) {
  unsigned day = date & DATE_DAY_MASK;
  unsigned hours = (time & TIME_HOURS_MASK) >> TIME_HOURS_SHIFT;
  unsigned minutes = (time & TIME_MINUTES_MASK) >> TIME_MINUTES_SHIFT;
  unsigned halfSeconds = time & TIME_SECONDS_MASK;
  // Day 0 wraps round to the largest number, and fits no month.
  bool dateFits = day - 1 < STAMP_MONTH_LENGTHS[date >> DATE_MONTH_SHIFT];
  bool timeFits = hours < 24 && minutes < 60 && halfSeconds < 30;
  bool none = date == 0 && time == 0;
  return none | (dateFits & timeFits);
}

bool plausibleHeader(const RecordHeader& header, int64_t position, int64_t fileLength) {
  int64_t end = position + static_cast<int64_t>(RECORD_HEADER_SIZE) + header.length;
  return knownKind(header.kind) && end <= fileLength && plausibleStamp(header.date, header.time);
}

namespace {

// Where the field-value list of the body stops: at its end mark, at the end
// of the body, or at a value that runs past the end.
size_t fieldListStop(std::span<const uint8_t> body) {
  size_t at = 0;
  while (std::optional<FieldValue> value = nextFieldValue(body, at)) at = value->next;
  return at;
}

// The list ends where the body does, or at its end mark with nothing but
// zeros behind it.
bool fieldListEnds(std::span<const uint8_t> body) {
  size_t stop = fieldListStop(body);
  return std::all_of(body.begin() + static_cast<long>(std::min(stop, body.size())), body.end(),
                     [](uint8_t b) { return b == 0; });
}

// Printable characters, and behind a NUL only zeros.
bool printableKey(std::span<const uint8_t> body) {
  auto nul = std::find(body.begin(), body.end(), 0);
  return std::all_of(body.begin(), nul, [](uint8_t c) { return c >= 0x20; }) &&
         std::all_of(nul, body.end(), [](uint8_t c) { return c == 0; });
}

// The head of a definition, its field array inside the body, and the
// references that only memory fills in left 0.
bool templateShapeFits(std::span<const uint8_t> body) {
  if (body.size() < TEMPLATE_HEAD_SIZE) return false;
  size_t fields = getU16(body, TD_FIELD_COUNT);
  return TEMPLATE_HEAD_SIZE + fields * FIELD_DESC_SIZE <= body.size() &&
         getU16(body, TD_FIELDS_REF) == 0 && body[TD_NAME + TEMPLATE_NAME_SIZE - 1] == 0;
}

}  // namespace

bool plausibleBody(int16_t kind, DbType dbType, std::span<const uint8_t> body) {
  if (kind == Template) return templateShapeFits(body);
  if (kind == Key)
    return dbType == Calendar ? decodeCalendarKey(body).has_value() : printableKey(body);
  if (kind == Base && dataBodyLayout(dbType) == BodyLayout::FieldValues) return fieldListEnds(body);
  return true;
}

// A list of at least one value whose end mark is the body's last byte.
bool bodyFillsExactly(int16_t kind, DbType dbType, std::span<const uint8_t> body) {
  if (kind != Base || dataBodyLayout(dbType) != BodyLayout::FieldValues) return false;
  size_t stop = fieldListStop(body);
  return stop > 0 && stop + 1 == body.size() && body[stop] == 0;
}

bool plausibleInWalk(const RecordHeader& header, int64_t position, int64_t fileLength) {
  int64_t end = position + static_cast<int64_t>(RECORD_HEADER_SIZE) + header.length;
  return header.kind > 0 && header.kind <= WALKED_KIND_MAX && end <= fileLength &&
         plausibleStamp(header.date, header.time);
}

ChainSearch findRecordChain(File& file, int64_t fileLength, int64_t from, int64_t to,
                            int64_t& found) {
  to = std::min(to, fileLength - static_cast<int64_t>(RECORD_HEADER_SIZE) + 1);
  std::array<uint8_t, SCAN_PIECE> piece{};
  for (int64_t start = from; start < to;) {
    auto n = static_cast<uint32_t>(std::min<int64_t>(
        SCAN_PIECE, to - start + static_cast<int64_t>(RECORD_HEADER_SIZE) - 1));
    if (!readAt(file, start, piece.data(), n)) return ChainSearch::ReadFailed;
    size_t last = n - RECORD_HEADER_SIZE;
    for (size_t at = 0; at <= last && start + static_cast<int64_t>(at) < to; ++at) {
      // Few offsets hold a kind the format knows: that is looked at first.
      if (!knownKind(getI16(piece, at + RH_KIND))) continue;
      int64_t position = start + static_cast<int64_t>(at);
      RecordHeader header = headerIn(std::span<const uint8_t>(piece).first(n), at);
      // A header alone, with no body, is too easily made of zeros and small
      // numbers to be evidence.
      if (header.length == 0 || !plausibleHeader(header, position, fileLength)) continue;
      int64_t end = position + static_cast<int64_t>(RECORD_HEADER_SIZE) + header.length;
      ChainSearch next = chainGoesOn(file, fileLength, end);
      if (next == ChainSearch::ReadFailed) return next;
      if (next == ChainSearch::Found) {
        found = position;
        return next;
      }
    }
    start += static_cast<int64_t>(last) + 1;
  }
  return ChainSearch::None;
}

}  // namespace fv
