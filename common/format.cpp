#include "common/format.h"

#include <algorithm>
#include <cstring>

namespace fv::detail {
namespace {

// Copies a run of a few bytes without a call: two fixed-size copies that
// overlap cover any length up to twice their size. Longer runs go to
// memcpy.
inline void copyShort(char* to, const char* from, size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// A number field no wider than this is made in one piece (see NumberField).
constexpr size_t SHORT_FIELD = 16;

// Collects the output on the stack and hands it to writeOut when full and
// at the end; a piece longer than the room left goes out directly.
class PlatformOut {
 public:
  explicit PlatformOut(Platform& sys) : sys_(sys) {}
  PlatformOut(const PlatformOut&) = delete;
  PlatformOut& operator=(const PlatformOut&) = delete;
  ~PlatformOut() { flush(); }

  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }

  void put(std::string_view text) {
    if (text.size() > buffer_.size() - used_) {
      flush();
      if (text.size() >= buffer_.size()) {
        sys_.writeOut(text);
        return;
      }
    }
    copyShort(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  void fill(char c, size_t count) {
    while (count > 0) {
      if (used_ == buffer_.size()) flush();
      size_t n = std::min(count, buffer_.size() - used_);
      std::memset(buffer_.data() + used_, c, n);
      used_ += n;
      count -= n;
    }
  }

  // SHORT_FIELD bytes to write into; keep() takes the first n of them.
  char* room() {
    if (buffer_.size() - used_ < SHORT_FIELD) flush();
    return buffer_.data() + used_;
  }
  void keep(size_t n) { used_ += n; }

 private:
  void flush() {
    if (used_ > 0) sys_.writeOut(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

  Platform& sys_;
  std::array<char, 512> buffer_;
  size_t used_ = 0;
};

class StringOut {
 public:
  explicit StringOut(std::string& out) : out_(out) {}
  void put(char c) { out_.push_back(c); }
  void put(std::string_view text) { out_.append(text); }
  void fill(char c, size_t count) { out_.append(count, c); }

  char* room() {
    kept_ = out_.size();
    out_.resize(kept_ + SHORT_FIELD);
    return out_.data() + kept_;
  }
  void keep(size_t n) { out_.resize(kept_ + n); }

 private:
  std::string& out_;
  size_t kept_ = 0;
};

// The digits of a number and its minus sign. Hexadecimal digits come
// from shifts and decimal ones from a division by the constant 10, which
// the compiler turns into a multiplication.
class NumberText {
 public:
  NumberText(const Directive& d, uint32_t bits) : magnitude_(bits), hex_(d.conversion == 'x') {
    if (d.conversion == 'd') {
      int32_t value = d.isLong ? static_cast<int32_t>(bits)
                               : static_cast<int16_t>(static_cast<uint16_t>(bits));
      negative_ = value < 0;
      magnitude_ = negative_ ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    }
    size_ = negative_ ? 2 : 1;
    for (uint32_t rest = hex_ ? magnitude_ >> 4 : magnitude_ / 10; rest != 0;
         rest = hex_ ? rest >> 4 : rest / 10)
      ++size_;
  }

  size_t size() const { return size_; }

  // Writes the size() characters that end at `end`, from the right.
  void writeBefore(char* end) const {
    uint32_t rest = magnitude_;
    do {
      *--end = hex_ ? "0123456789ABCDEF"[rest & 0xF] : static_cast<char>('0' + rest % 10);
      rest = hex_ ? rest >> 4 : rest / 10;
    } while (rest != 0);
    if (negative_) *--end = '-';
  }

 private:
  uint32_t magnitude_;
  bool hex_;
  bool negative_ = false;
  size_t size_;
};

std::string_view stringText(const Directive& d, const FormatArg& arg) {
  if (arg.text == nullptr) return {};
  size_t limit = std::min<size_t>(d.hasPrecision ? d.precision : STRING_PRINT_LIMIT, arg.length);
  size_t n = 0;
  while (n < limit && arg.text[n] != '\0') ++n;
  return std::string_view(arg.text, n);
}

// Zero padding goes in front of everything, the minus sign included.
template <class Out>
void putField(Out& out, const Directive& d, std::string_view body) {
  size_t padding = d.width > body.size() ? d.width - body.size() : 0;
  if (!d.leftJustify && padding > 0) out.fill(d.zeroPad ? '0' : ' ', padding);
  out.put(body);
  if (d.leftJustify && padding > 0) out.fill(' ', padding);
}

// A right-justified field of at most SHORT_FIELD characters is made in
// place: the padding is laid down across all of it at once, then the
// digits go in from the right. Zero padding lands in front of the minus
// sign. A wide or left-justified field goes the general way.
template <class Out>
void putNumber(Out& out, const Directive& d, uint32_t bits) {
  NumberText number(d, bits);
  size_t size = std::max<size_t>(d.width, number.size());
  if (d.leftJustify || size > SHORT_FIELD) {
    std::array<char, 11> digits;  // "-" and ten decimal digits
    number.writeBefore(digits.data() + number.size());
    putField(out, d, std::string_view(digits.data(), number.size()));
    return;
  }
  char* field = out.room();
  std::memset(field, d.zeroPad ? '0' : ' ', SHORT_FIELD);
  number.writeBefore(field + size);
  out.keep(size);
}

template <class Out>
void putConversion(Out& out, const Directive& d, const FormatArg& arg) {
  if (d.conversion == 's') {
    putField(out, d, stringText(d, arg));
  } else if (d.conversion == 'c') {
    const char c = static_cast<char>(arg.number);
    putField(out, d, std::string_view(&c, 1));
  } else {
    putNumber(out, d, arg.number);
  }
}

// Each "%%" of the literal prints as one '%'.
template <class Out>
void putLiteral(Out& out, std::string_view format, const FormatPiece& piece) {
  std::string_view literal = format.substr(piece.literalStart, piece.literalEnd - piece.literalStart);
  if (!piece.literalHasPercent) {
    out.put(literal);
    return;
  }
  for (size_t i = 0; i < literal.size(); ++i) {
    out.put(literal[i]);
    if (literal[i] == '%') ++i;
  }
}

// The format was checked against the arguments and compiled into its
// pieces when the call was compiled.
template <class Out>
void formatInto(Out& out, std::string_view format, std::span<const FormatPiece> pieces,
                std::span<const FormatArg> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    putLiteral(out, format, pieces[i]);
    putConversion(out, pieces[i].directive, args[i]);
  }
  putLiteral(out, format, pieces[args.size()]);
}

}  // namespace

void vprint(Platform& sys, std::string_view format, std::span<const FormatPiece> pieces,
            std::span<const FormatArg> args) {
  PlatformOut out(sys);
  formatInto(out, format, pieces, args);
}

void vformatTo(std::string& out, std::string_view format, std::span<const FormatPiece> pieces,
               std::span<const FormatArg> args) {
  StringOut sink(out);
  formatInto(sink, format, pieces, args);
}

}  // namespace fv::detail
