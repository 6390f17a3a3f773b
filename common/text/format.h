// Formatted output for both tools: printf-style directives, with the rules
// the old programs printed by and a format text that is checked against the
// argument types while compiling.
//
// Directive: '%' [flags '-' '0'] [width] ['.' precision] ['l'] conversion
//   %d %u %x   16-bit value (int16_t or uint16_t); with 'l' 32-bit
//              (int32_t or uint32_t). The directive decides the sign: a
//              16-bit 32768 prints through "%d" as -32768.
//   %c         char or uint8_t
//   %s         const char*, a char array, std::string_view or std::string
//   %%         a percent sign
// Rules:
//   - hexadecimal digits are upper case: "%04x" of 255 prints 00FF;
//   - a width is a minimum and never cuts a value;
//   - '0' pads in front of the minus sign: "%04d" of -5 prints 00-5;
//   - '-' left-justifies with blanks (and wins over '0');
//   - "%s" stops at a NUL and prints at most 200 characters unless the
//     directive gives a precision; a null string prints as nothing (but is
//     still padded to the width).
// '0' is taken with the numbers only, a precision with "%s" only, and 'l'
// with the numbers only; anything else fails to compile, as do too few or
// too many arguments and an argument of another type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/platform/platform.h"

namespace fv {

constexpr size_t STRING_PRINT_LIMIT = 200;

namespace detail {

enum class ArgType : uint8_t { Word, Long, Char, Text, Unsupported };

enum class FormatError : uint8_t {
  None,
  BadDirective,
  TooFewArguments,
  TooManyArguments,
  ArgumentMismatch,
  UnsupportedArgument,
};

template <class T>
constexpr ArgType argTypeOf() {
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>) {
    return ArgType::Word;
  } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
    return ArgType::Long;
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, uint8_t>) {
    return ArgType::Char;
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
                       std::is_same_v<std::remove_extent_t<T>, char> ||
                       std::is_same_v<T, std::string_view> || std::is_same_v<T, std::string>) {
    return ArgType::Text;
  } else {
    return ArgType::Unsupported;
  }
}

// One directive as parsed; conversion is 0 when it is malformed or not one
// this formatter takes. Kept small: a compiled format holds one for each
// argument and is copied at every call.
struct Directive {
  bool leftJustify = false;
  bool zeroPad = false;
  bool hasPrecision = false;
  bool isLong = false;
  char conversion = 0;
  uint16_t width = 0;
  uint16_t precision = 0;
  uint32_t end = 0;  // index behind the directive
};

constexpr uint16_t MAX_FIELD_NUMBER = 9999;

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at text[i], moving i behind them; false when the number
// passes MAX_FIELD_NUMBER.
constexpr bool parseFieldNumber(std::string_view text, size_t& i, uint16_t& value) {
  size_t number = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    number = number * 10 + static_cast<size_t>(text[i] - '0');
    if (number > MAX_FIELD_NUMBER) return false;
  }
  value = static_cast<uint16_t>(number);
  return true;
}

constexpr bool isNumberConversion(char c) { return c == 'd' || c == 'u' || c == 'x'; }

constexpr bool directiveIsSound(const Directive& d) {
  if (d.conversion == '%') {
    return !d.leftJustify && !d.zeroPad && !d.hasPrecision && !d.isLong && d.width == 0;
  }
  bool number = isNumberConversion(d.conversion);
  if (d.zeroPad && !number) return false;
  if (d.isLong && !number) return false;
  if (d.hasPrecision && d.conversion != 's') return false;
  return number || d.conversion == 'c' || d.conversion == 's';
}

// The directive whose '%' stands at text[start].
constexpr Directive parseDirective(std::string_view text, size_t start) {
  Directive d;
  size_t i = start + 1;
  for (; i < text.size() && (text[i] == '-' || text[i] == '0'); ++i) {
    (text[i] == '-' ? d.leftJustify : d.zeroPad) = true;
  }
  if (!parseFieldNumber(text, i, d.width)) return d;
  if (i < text.size() && text[i] == '.') {
    d.hasPrecision = true;
    ++i;
    if (!parseFieldNumber(text, i, d.precision)) return d;
  }
  if (i < text.size() && text[i] == 'l') {
    d.isLong = true;
    ++i;
  }
  if (i == text.size()) return d;
  d.conversion = text[i];
  d.end = static_cast<uint32_t>(i + 1);
  if (!directiveIsSound(d)) d.conversion = 0;
  return d;
}

constexpr ArgType wantedArgType(const Directive& d) {
  if (isNumberConversion(d.conversion)) return d.isLong ? ArgType::Long : ArgType::Word;
  return d.conversion == 'c' ? ArgType::Char : ArgType::Text;
}

constexpr FormatError checkFormat(std::string_view text, std::span<const ArgType> types) {
  for (ArgType type : types) {
    if (type == ArgType::Unsupported) return FormatError::UnsupportedArgument;
  }
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    Directive d = parseDirective(text, i);
    if (d.conversion == 0) return FormatError::BadDirective;
    i = d.end - 1;
    if (d.conversion == '%') continue;
    if (next == types.size()) return FormatError::TooFewArguments;
    if (types[next++] != wantedArgType(d)) return FormatError::ArgumentMismatch;
  }
  return next == types.size() ? FormatError::None : FormatError::TooManyArguments;
}

// Not constexpr: reaching one of these while a format text is checked makes
// the compiler reject the call, and the name says why.
void formatTextHasABadDirective();
void formatTextNeedsMoreArguments();
void formatTextHasTooManyArguments();
void formatArgumentDoesNotMatchItsDirective();
void formatArgumentTypeIsNotPrintable();

consteval void rejectFormatError(FormatError error) {
  switch (error) {
    case FormatError::None: return;
    case FormatError::BadDirective: formatTextHasABadDirective(); return;
    case FormatError::TooFewArguments: formatTextNeedsMoreArguments(); return;
    case FormatError::TooManyArguments: formatTextHasTooManyArguments(); return;
    case FormatError::ArgumentMismatch: formatArgumentDoesNotMatchItsDirective(); return;
    case FormatError::UnsupportedArgument: formatArgumentTypeIsNotPrintable(); return;
  }
}

// A format text compiled while the call is compiled, so that printing
// parses nothing: piece i is the literal text in front of the directive of
// argument i, and that directive; the last piece is the text behind the
// last directive. A literal that holds "%%" prints it as one '%'.
struct FormatPiece {
  uint32_t literalStart = 0;
  uint32_t literalEnd = 0;
  bool literalHasPercent = false;
  Directive directive;
};

// For a text that checkFormat has accepted with N - 1 arguments.
template <size_t N>
constexpr std::array<FormatPiece, N> compileFormat(std::string_view text) {
  std::array<FormatPiece, N> pieces{};
  size_t next = 0;
  FormatPiece piece;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    Directive d = parseDirective(text, i);
    if (d.conversion == '%') {
      piece.literalHasPercent = true;
    } else {
      piece.literalEnd = static_cast<uint32_t>(i);
      piece.directive = d;
      pieces[next++] = piece;
      piece = FormatPiece{};
      piece.literalStart = d.end;
    }
    i = d.end - 1;
  }
  piece.literalEnd = static_cast<uint32_t>(text.size());
  pieces[next] = piece;
  return pieces;
}

// An argument as the formatting core sees it.
struct FormatArg {
  uint32_t number = 0;         // the bits of a number or the code of a char
  const char* text = nullptr;  // a string, possibly null
  size_t length = 0;           // of a string: its size, or SIZE_MAX up to its NUL
};

template <class T>
FormatArg makeFormatArg(const T& value) {
  if constexpr (argTypeOf<T>() == ArgType::Word) {
    return {static_cast<uint16_t>(value), nullptr, 0};
  } else if constexpr (argTypeOf<T>() == ArgType::Long) {
    return {static_cast<uint32_t>(value), nullptr, 0};
  } else if constexpr (argTypeOf<T>() == ArgType::Char) {
    return {static_cast<uint8_t>(value), nullptr, 0};
  } else if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<T, std::string>) {
    return {0, value.data(), value.size()};
  } else {
    return {0, value, SIZE_MAX};
  }
}

// The format text, its pieces and one argument for each piece but the last.
void vprint(Platform& sys, std::string_view format, std::span<const FormatPiece> pieces,
            std::span<const FormatArg> args);

}  // namespace detail

// A format text checked against Args and compiled when the call is
// compiled.
template <class... Args>
class FormatString {
 public:
  template <class S>
    requires std::is_convertible_v<const S&, std::string_view>
  consteval FormatString(const S& text) : text_(text), pieces_(compiled(text_)) {}

  constexpr std::string_view get() const { return text_; }
  constexpr std::span<const detail::FormatPiece> pieces() const { return pieces_; }

 private:
  static consteval std::array<detail::FormatPiece, sizeof...(Args) + 1> compiled(
      std::string_view text) {
    const std::array<detail::ArgType, sizeof...(Args)> types{detail::argTypeOf<Args>()...};
    detail::rejectFormatError(detail::checkFormat(text, types));
    return detail::compileFormat<sizeof...(Args) + 1>(text);
  }

  std::string_view text_;
  std::array<detail::FormatPiece, sizeof...(Args) + 1> pieces_;
};

// Writes through sys.writeOut, in pieces from a buffer on the stack.
template <class... Args>
void print(Platform& sys, FormatString<std::type_identity_t<Args>...> format,
           const Args&... args) {
  const std::array<detail::FormatArg, sizeof...(Args)> packed{detail::makeFormatArg(args)...};
  detail::vprint(sys, format.get(), format.pieces(), packed);
}

}  // namespace fv
