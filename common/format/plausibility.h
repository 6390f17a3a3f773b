// Whether bytes of a file could be records the format writes: the evidence
// that tells a damaged file from bytes that are only dead. The walk of the
// record cursor goes on as it is; this looks at bytes the walk has passed
// over, or is about to throw away.
//
// A header is plausible when its kind is one the format knows (a data
// record, a key, a free record or a template), its stamp is one the format
// writes (a valid packed date and time, or both zero) and its body ends
// within the file. One plausible header among random bytes turns up every
// few tens of thousands of offsets; a chain of two, one right behind the
// other, or one that ends exactly at the end of the file, is the evidence.
#pragma once

#include <cstdint>
#include <span>

#include "common/format/record.h"
#include "common/platform/platform.h"

namespace fv {

bool plausibleStamp(uint16_t date, uint16_t time);
bool plausibleHeader(const RecordHeader& header, int64_t position, int64_t fileLength);
// What a walk that follows the lengths takes for a record: files hold
// records of other kinds too (kinds up to 7 that compaction keeps, and
// above that ones it drops), so any kind but 0 and the huge ones that only
// damage makes.
bool plausibleInWalk(const RecordHeader& header, int64_t position, int64_t fileLength);
constexpr int16_t WALKED_KIND_MAX = 15;

// Whether a body fits its kind in a database of the type: a field-value
// list that ends where the body ends or at its end mark with only zeros
// behind it, a key of printable
// characters up to a NUL and zeros behind it, a calendar key that decodes, a template whose
// head and field array lie inside it. Text, bytes of no known layout and
// Free bodies fit as they are.
bool plausibleBody(int16_t kind, DbType dbType, std::span<const uint8_t> body);
// The stronger evidence of a body that could stand alone: a field-value
// list of one value or more whose end mark is the body's last byte.
bool bodyFillsExactly(int16_t kind, DbType dbType, std::span<const uint8_t> body);

enum class ChainSearch { Found, None, ReadFailed };

// Looks through the file for a plausible header with a body that begins in
// [from, to) and is followed by another plausible one or by the end of the
// file; where the first found begins goes into `found`. Moves the file's
// position.
ChainSearch findRecordChain(File& file, int64_t fileLength, int64_t from, int64_t to,
                            int64_t& found);

}  // namespace fv
