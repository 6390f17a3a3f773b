#include "sweep/listing_line.h"

#include "common/dos_date.h"
#include "common/format.h"

namespace fv {

void ListingLine::flush() {
  if (used_ > 0) sys_.writeOut(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

ListingLine& ListingLine::longText(std::string_view literal) {
  flush();
  if (literal.size() >= buffer_.size()) {
    sys_.writeOut(literal);
    return *this;
  }
  return text(literal);
}

ListingLine& ListingLine::cString(const char* s) {
  if (s == nullptr) return *this;
  size_t n = 0;
  while (n < STRING_PRINT_LIMIT && s[n] != '\0') ++n;
  return text(std::string_view(s, n));
}

void appendPosition(ListingLine& line, uint32_t position) {
  line.character('@').hex(position, 6).character(' ');
}

void appendRecordLine(ListingLine& line, std::string_view label, const RecordHeader& header) {
  line.text(label);
  if (label == "FREE:")
    line.decimal(header.kind, 4, '0');
  else
    line.hex(static_cast<uint16_t>(header.kind), 4);
  line.text(label == "OTHR:" ? " id:" : "  id:").hex(header.id, 4);
  line.text(" len:").hex(header.length, 4);
}

void appendStamp(ListingLine& line, const RecordHeader& header) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(header.date, &year, &month, &day);
  unpackTime(header.time, &hours, &minutes, &seconds);
  line.text(" DATE:").decimal(month, 2, '0').character('/').decimal(day, 2, '0');
  line.character('/').decimal(static_cast<int16_t>(year - 1900), 2, '0');
  line.text("  ").decimal(hours, 2, '0').character(':').decimal(minutes, 2, '0');
  line.character(':').decimal(seconds, 2, '0');
}

void appendKeyText(ListingLine& line, const char* key) {
  line.text(" \"").cString(key).text("\"\n");
}

void appendTotals(ListingLine& line, const RecordCounts& c) {
  line.text("Total Records: ").decimal(static_cast<int16_t>(c.total));
  line.text("  Base: ").decimal(static_cast<int16_t>(c.base));
  line.text("  Key: ").decimal(static_cast<int16_t>(c.key));
  line.text("  Free: ").decimal(static_cast<int16_t>(c.free));
  line.text("  Other: ").decimal(static_cast<int16_t>(c.other));
  line.text("  Free Space: ").decimal(static_cast<int16_t>(c.freeSpace)).character('\n');
}

}  // namespace fv
