#include "export/text_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace fv {
namespace {

bool isUtf8Continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

constexpr bool isReserved(uint8_t c) {
  return c == '\\' || c == ',' || c == ';' || c == '\r' || c == '\n';
}

// The longest piece of text written into the line's room at once, and the
// room it may take: each byte decodes to at most three octets (an escape
// takes two, and a character is copied as four of which the last may be
// spare), and a fold of three octets follows at least 72 of them.
constexpr size_t PIECE_BYTES = 4096;
constexpr size_t roomFor(size_t bytes) { return 4 * bytes + 8; }

// Writes a line's octets at a place in the line's room, folding before a
// character that would go past the line's 75 octets.
class Pen {
 public:
  Pen(char* at, size_t column) : at_(at), column_(column) {}
  char* at() const { return at_; }
  size_t column() const { return column_; }

  // Characters of one octet each, as many on each line as it holds.
  void run(const char* p, size_t n) {
    while (n > 0) {
      if (column_ == CONTENT_LINE_OCTETS) fold();
      size_t k = std::min(n, CONTENT_LINE_OCTETS - column_);
      std::memcpy(at_, p, k);
      at_ += k;
      column_ += k;
      p += k;
      n -= k;
    }
  }

  // One character of n octets, on the next line when it does not fit.
  void character(const char* p, size_t n) {
    if (column_ + n > CONTENT_LINE_OCTETS) fold();
    std::memcpy(at_, p, n);
    at_ += n;
    column_ += n;
  }

  // UTF-8: a character is its first byte and the continuation bytes
  // behind it. Text that is no UTF-8 is cut after four bytes at most, so
  // that every piece fits on a line.
  void utf8(std::string_view text) {
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
      size_t ascii = i;
      while (ascii < text.size() && b[ascii] < 0x80) ++ascii;
      run(text.data() + i, ascii - i);
      if (ascii == text.size()) return;
      size_t end = ascii + 1;
      while (end < text.size() && end - ascii < 4 && isUtf8Continuation(b[end])) ++end;
      character(text.data() + ascii, end - ascii);
      i = end;
    }
  }

  // The characters to escape are ASCII, which every code page leaves as
  // it is, so they are found among the bytes before decoding. Each line's
  // share of the text is copied as the run of plain bytes it begins with,
  // most often all of it, so that the folds fall where the counts say; the
  // byte behind a run is decoded or escaped on its own.
  void text(const PageTable& page, std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (column_ == CONTENT_LINE_OCTETS) fold();
      size_t k = std::min(bytes.size() - i, CONTENT_LINE_OCTETS - column_);
      size_t plain = copyPlainRun(at_, bytes.subspan(i, k), '\\', ',', ';');
      at_ += plain;
      column_ += plain;
      i += plain;
      if (plain < k) i = special(page, bytes, i);
    }
  }

 private:
  // The byte at i, which is no plain one; says where the text goes on. An
  // escape is two characters, which a fold may part as it may part any two.
  size_t special(const PageTable& page, std::span<const uint8_t> bytes, size_t i) {
    uint8_t c = bytes[i++];
    if (!isReserved(c)) {
      decoded(page[c]);
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
      octet('\\');
      octet('n');
    } else {
      octet('\\');
      octet(static_cast<char>(c));
    }
    return i;
  }

  void octet(char c) {
    if (column_ == CONTENT_LINE_OCTETS) fold();
    *at_++ = c;
    ++column_;
  }

  void decoded(const Utf8Char& c) {
    if (column_ + c.size > CONTENT_LINE_OCTETS) fold();
    std::memcpy(at_, c.bytes, sizeof c.bytes);
    at_ += c.size;
    column_ += c.size;
  }

  void fold() {
    std::memcpy(at_, "\r\n ", 3);
    at_ += 3;
    column_ = 1;
  }

  char* at_;
  size_t column_;
};

}  // namespace

// Runs of characters that need nothing go out whole: most of a value.
void appendEscaped(std::string_view text, std::string& out) {
  while (!text.empty()) {
    size_t run = 0;
    while (run < text.size() && !isReserved(static_cast<uint8_t>(text[run]))) ++run;
    out.append(text.substr(0, run));
    if (run == text.size()) return;
    char c = text[run];
    text.remove_prefix(run + 1);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && text.starts_with('\n')) text.remove_prefix(1);
      out += "\\n";
    } else {
      out += '\\';
      out += c;
    }
  }
}

void ContentLines::renew(size_t n) {
  size_t left = lineLeft();
  sink_.commit(at_);
  size_t room = std::max(n, LINE_ROOM);
  at_ = sink_.reserve(room);
  roomEnd_ = at_ + room;
  lineEnd_ = at_ + left;
}

void ContentLines::goOnFrom(char* at, size_t column) {
  at_ = at;
  lineEnd_ = at + (CONTENT_LINE_OCTETS - column);
  if (roomEnd_ - lineEnd_ < 2) renew(0);
}

// No piece ends inside a character.
void ContentLines::rawFolded(std::string_view utf8) {
  while (!utf8.empty()) {
    std::string_view piece = utf8.substr(0, PIECE_BYTES);
    size_t whole = piece.size();
    while (whole > 0 && whole < utf8.size() && isUtf8Continuation(static_cast<uint8_t>(utf8[whole])))
      --whole;
    if (whole > 0) piece = piece.substr(0, whole);
    if (static_cast<size_t>(roomEnd_ - at_) < roomFor(piece.size())) renew(roomFor(piece.size()));
    Pen pen(at_, CONTENT_LINE_OCTETS - lineLeft());
    pen.utf8(piece);
    goOnFrom(pen.at(), pen.column());
    utf8.remove_prefix(piece.size());
  }
}

// A CR LF is one line break, so no piece ends between the two.
void ContentLines::textFolded(CodePage page, std::span<const uint8_t> bytes) {
  const PageTable& table = pageTable(page);
  while (!bytes.empty()) {
    size_t n = std::min(bytes.size(), PIECE_BYTES);
    if (n < bytes.size() && bytes[n - 1] == '\r' && bytes[n] == '\n') ++n;
    if (static_cast<size_t>(roomEnd_ - at_) < roomFor(n)) renew(roomFor(n));
    Pen pen(at_, CONTENT_LINE_OCTETS - lineLeft());
    pen.text(table, bytes.first(n));
    goOnFrom(pen.at(), pen.column());
    bytes = bytes.subspan(n);
  }
}

// Ten digits at most, which the room holds when the line does.
void ContentLines::number(uint32_t n) {
  constexpr size_t DIGITS = 10;
  if (lineLeft() >= DIGITS) {
    at_ = std::to_chars(at_, at_ + DIGITS, n).ptr;
    return;
  }
  char digits[DIGITS];
  char* end = std::to_chars(digits, digits + DIGITS, n).ptr;
  raw(std::string_view(digits, static_cast<size_t>(end - digits)));
}

}  // namespace fv
