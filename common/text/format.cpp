#include "common/text/format.h"

#include <algorithm>
#include <cstring>

#include "common/text/platform_out.h"

namespace fv::detail {
namespace {

// A number field no wider than this is made in one piece (see NumberField).
constexpr size_t SHORT_FIELD = 16;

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
  char* field = out.reserve(SHORT_FIELD);
  std::memset(field, d.zeroPad ? '0' : ' ', SHORT_FIELD);
  number.writeBefore(field + size);
  out.commit(field + size);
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

}  // namespace fv::detail
