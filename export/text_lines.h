// The content lines that vCard and iCalendar share: "NAME;PARAMS:value"
// ended by CR LF, folded so that no line is longer than 75 octets (the
// line end not counted), each continuation line begun with one space, and
// never inside a UTF-8 character. Text values are escaped as both formats
// want them: backslash, comma, semicolon, and every line break as "\n".
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "export/code_page.h"
#include "export/output_sink.h"
#include "export/plain_run.h"

namespace fv {

constexpr size_t CONTENT_LINE_OCTETS = 75;

// Appends the text escaped; CR LF, a lone CR and a lone LF each become "\n".
void appendEscaped(std::string_view text, std::string& out);

// A line goes into the sink's room as it is made, folded on the way, so
// that no line is copied and none needs memory of its own: begin() with its
// name, then pieces of its value, then end(). From begin() to end() the
// line's room is held at at_ and nothing else may write to the sink; end()
// hands the line to it. A piece that fits on the line it begins, what most
// pieces do, is copied with no call; the rest go through the folding.
// The members a card calls for every piece are always inlined: the
// compiler's measure of their size would keep them out of line, where
// each of the many short pieces costs a call and the length of a literal
// separator is no longer known where it is copied.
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

  [[gnu::always_inline]] void begin(std::string_view name) {
    at_ = sink_.reserve(LINE_ROOM);
    roomEnd_ = at_ + LINE_ROOM;
    lineEnd_ = at_ + CONTENT_LINE_OCTETS;
    raw(name);
    raw(":");
  }
  // As it is, UTF-8: separators, and values that need no escaping.
  [[gnu::always_inline]] void raw(std::string_view utf8) {
    if (utf8.size() > lineLeft()) return rawFolded(utf8);
    OutputBuffer::copyShort(at_, utf8.data(), utf8.size());
    at_ += utf8.size();
  }
  // Escaped and decoded, from the file's 8-bit text. Printable ASCII but
  // the reserved characters is the same on every page and needs no escape.
  [[gnu::always_inline]] void text(CodePage page, std::span<const uint8_t> bytes) {
    if (bytes.size() > lineLeft()) return textFolded(page, bytes);
    size_t plain = copyPlainRun(at_, bytes, '\\', ',', ';');
    at_ += plain;
    if (plain < bytes.size()) textFolded(page, bytes.subspan(plain));
  }
  // In decimal.
  void number(uint32_t n);
  [[gnu::always_inline]] void end() {
    std::memcpy(at_, "\r\n", 2);
    sink_.commit(at_ + 2);
  }

 private:
  // The room a line takes at first; a longer one takes more as it goes.
  static constexpr size_t LINE_ROOM = 512;

  // The octets the physical line has left.
  size_t lineLeft() const { return static_cast<size_t>(lineEnd_ - at_); }
  // Hands what the line holds so far to the sink and takes room for at
  // least n more octets, and at least the rest of the physical line.
  void renew(size_t n);
  // After a piece that went through the folding: the line's place is the
  // pen's, and the room reaches past the physical line's end again.
  void goOnFrom(char* at, size_t column);
  void rawFolded(std::string_view utf8);
  void textFolded(CodePage page, std::span<const uint8_t> bytes);

  OutputSink& sink_;
  // Where the line's next octet goes, where its physical line reaches 75
  // octets, and where the room held ends. The room reaches at least two
  // octets past the physical line's end, for the line end: a piece that
  // fits on the line fits in the room.
  char* at_ = nullptr;
  char* lineEnd_ = nullptr;
  char* roomEnd_ = nullptr;
};

}  // namespace fv
