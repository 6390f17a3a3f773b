/*
 * Writes the listing's fields into room reserved in standard output. The append functions and
 * printStamp share one pattern: reserve the most a field can take, let a put function fill it,
 * then commit the end it returns, so unused room is not printed.
 */
#include "sweep/listing_line.h"

#include <cstring>

#include "common/text/format.h"

namespace fv {

ListingLine& ListingLine::cString(const char* s) {
  if (s == nullptr) return *this;
  // memchr reads no further than the NUL it finds.
  const void* nul = std::memchr(s, '\0', STRING_PRINT_LIMIT);
  // With no NUL among the first 200 characters the text is cut there, and nothing behind them is
  // read.
  size_t n = nul == nullptr ? STRING_PRINT_LIMIT
                            : static_cast<size_t>(static_cast<const char*>(nul) - s);
  return text(std::string_view(s, n));
}

void appendPosition(ListingLine& line, uint32_t position) {
  // The room of 10 is '@', eight digits and a blank. Position 0x1A2B commits only the eight
  // characters "@001A2B ", but putHex writes all eight digit places first.
  line.commit(putPosition(line.reserve(POSITION_ROOM), position));
}

void appendRecordLine(ListingLine& line, RecordTag tag, const RecordHeader& header) {
  line.commit(putRecordFields(line.reserve(RECORD_FIELDS_ROOM), tag, header));
}

void printStamp(ListingLine& line, const RecordHeader& header) {
  line.commit(putStamp(line.reserve(STAMP_ROOM), header));
}

void appendKeyText(ListingLine& line, std::span<const uint8_t> key) {
  size_t n = std::min(key.size(), STRING_PRINT_LIMIT);
  const void* nul = std::memchr(key.data(), '\0', n);
  if (nul != nullptr) n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - key.data());
  // The 4 extra characters are the blank and quote in front and the quote and line end behind.
  char* p = listing_detail::putText(line.reserve(STRING_PRINT_LIMIT + 4), " \"");
  copyLineText(p, reinterpret_cast<const char*>(key.data()), n);
  line.commit(listing_detail::putText(p + n, "\"\n"));
}

void appendTotals(ListingLine& line, const RecordCounts& c) {
  line.text("Total Records: ").count(c.total);
  line.text("  Base: ").count(c.base);
  line.text("  Key: ").count(c.key);
  line.text("  Free: ").count(c.free);
  line.text("  Other: ").count(c.other);
  line.text("  Free Space: ").count(c.freeSpace).character('\n');
}

}  // namespace fv
