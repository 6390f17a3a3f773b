// The content lines that vCard and iCalendar share: "NAME;PARAMS:value"
// ended by CR LF, folded so that no line is longer than 75 octets (the
// line end not counted), each continuation line begun with one space, and
// never inside a UTF-8 character. Text values are escaped as both formats
// want them: backslash, comma, semicolon, and every line break as "\n".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export/code_page.h"
#include "export/output_sink.h"

namespace fv {

constexpr size_t CONTENT_LINE_OCTETS = 75;

// Appends the text escaped; CR LF, a lone CR and a lone LF each become "\n".
void appendEscaped(std::string_view text, std::string& out);

// A line goes into the sink's room as it is made, folded on the way, so
// that no line is copied and none needs memory of its own: begin() with its
// name, then pieces of its value, then end().
class ContentLines {
 public:
  explicit ContentLines(OutputSink& sink) : sink_(sink) {}

  // Writes name and value, joined by ':', as one folded line. The value is
  // put out as it is given: escape text values first.
  void line(std::string_view name, std::string_view value) {
    begin(name);
    raw(value);
    end();
  }

  void begin(std::string_view name) {
    column_ = 0;
    raw(name);
    raw(":");
  }
  // As it is, UTF-8: separators, and values that need no escaping. Most
  // pieces fit on the line they begin, which takes them whole.
  void raw(std::string_view utf8) {
    if (utf8.size() > CONTENT_LINE_OCTETS - column_) return rawFolded(utf8);
    sink_.write(utf8);
    column_ += utf8.size();
  }
  // Escaped and decoded, from the file's 8-bit text.
  void text(CodePage page, std::span<const uint8_t> bytes);
  // In decimal.
  void number(uint32_t n);
  void end() { sink_.write("\r\n"); }

 private:
  void rawFolded(std::string_view utf8);

  OutputSink& sink_;
  size_t column_ = 0;  // the octets of the physical line written so far
};

}  // namespace fv
