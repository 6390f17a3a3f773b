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

// A line is built in one buffer that every line reuses: begin() with its
// name, then pieces of its value, then end() puts it out folded.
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
    line_.assign(name);
    line_ += ':';
  }
  // As it is: separators, and values that need no escaping.
  void raw(std::string_view text) { line_.append(text); }
  // Escaped, from UTF-8 or from the file's 8-bit text.
  void text(std::string_view utf8) { appendEscaped(utf8, line_); }
  void text(CodePage page, std::span<const uint8_t> bytes);
  void end() { putFolded(line_); }

 private:
  void putFolded(std::string_view line);

  OutputSink& sink_;
  std::string line_;
};

}  // namespace fv
