// What a conversion that was stopped can have left at the end of a file:
// the template record it was appending, whole, torn short, or with pieces
// that a disk losing power never got and reads back as zeros.
#pragma once

#include <cstdint>
#include <span>

#include "common/format/record.h"

namespace fv {

// The template record as a conversion appends it. Its date and time are
// what the clock said at the time, so they never count in a comparison.
struct TemplateRecordImage {
  std::span<const uint8_t, RECORD_HEADER_SIZE> header;
  std::span<const uint8_t> body;
};

enum class RemainsKind { None, Whole, Torn };

struct TemplateRemains {
  RemainsKind kind = RemainsKind::None;
  int64_t start = 0;  // where the record begins
};

// `last` holds the file's bytes from `lastStart` to its end, and
// `recordStarts`, in ascending order, where the records of the stream
// begin, from lastStart on. The first start behind which the file holds
// nothing but the record, or pieces of it, is taken.
TemplateRemains findTemplateRemains(const TemplateRecordImage& record,
                                    std::span<const uint8_t> last, int64_t lastStart,
                                    std::span<const int64_t> recordStarts);

}  // namespace fv
