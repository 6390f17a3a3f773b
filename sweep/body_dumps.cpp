#include "sweep/body_dumps.h"

#include <cstring>
#include <string_view>

#include "common/format/field_value.h"

namespace fv {

void dumpText(Platform& sys, const char* text) {
  // The counter rules make the first line 79 characters, a wrapped line 80
  // and a line behind a line end of the text 78: the character printed right
  // behind an inserted line end is not counted, the text's own line end is.
  int counter = 0;
  const char* runStart = text;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p == '\n') counter = 0;
    if (++counter == TEXT_WRAP_COLUMN) {
      sys.writeOut(std::string_view(runStart, static_cast<size_t>(p - runStart)));
      sys.writeOut("\n");
      runStart = p;
      counter = 0;
    }
  }
  sys.writeOut(std::string_view(runStart, static_cast<size_t>(p - runStart)));
  sys.writeOut("\n");
}

void appendFieldLine(ListingLine& line, uint16_t fieldNumber, size_t length, const char* value) {
  line.text("  FLD:").decimal(static_cast<int16_t>(fieldNumber), 3, '0');
  line.text(" LEN:").decimal(static_cast<int16_t>(length), 3, '0');
  line.text(" VAL:").cString(value).character('\n');
}

namespace {

// The value up to its first NUL, in a block of its own as the listing has
// always made it; no block, no line.
void printFieldValue(Platform& sys, uint16_t fieldNumber, std::span<const uint8_t> value) {
  size_t blockSize = value.size() + 1;
  auto* copy = static_cast<char*>(sys.allocate(blockSize));
  if (copy == nullptr) return;
  size_t n = 0;
  while (n < value.size() && value[n] != 0) {
    copy[n] = static_cast<char>(value[n]);
    ++n;
  }
  copy[n] = '\0';
  {
    ListingLine line(sys);
    appendFieldLine(line, fieldNumber, value.size(), copy);
  }
  sys.release(copy, blockSize);
}

}  // namespace

void dumpFieldValues(Platform& sys, std::span<const uint8_t> body) {
  size_t position = 0;
  while (auto field = nextFieldValue(body, position)) {
    printFieldValue(sys, field->fieldNumber, field->value);
    position = field->next;
  }
}

void dumpHex(Platform& sys, std::span<const uint8_t> body) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  char line[HEX_BYTES_PER_LINE * 3 + 1];
  size_t used = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    line[used++] = DIGITS[body[i] >> 4];
    line[used++] = DIGITS[body[i] & 0x0F];
    line[used++] = ' ';
    if ((i + 1) % HEX_BYTES_PER_LINE == 0) {
      line[used++] = '\n';
      sys.writeOut(std::string_view(line, used));
      used = 0;
    }
  }
  line[used++] = '\n';
  sys.writeOut(std::string_view(line, used));
}

}  // namespace fv
