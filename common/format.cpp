#include "common/format.h"

#include <algorithm>
#include <cstring>

namespace fv::detail {
namespace {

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
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  void fill(char c, size_t count) {
    for (; count > 0; --count) put(c);
  }

 private:
  void flush() {
    if (used_ > 0) sys_.writeOut(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

  Platform& sys_;
  std::array<char, 256> buffer_;
  size_t used_ = 0;
};

class StringOut {
 public:
  explicit StringOut(std::string& out) : out_(out) {}
  void put(char c) { out_.push_back(c); }
  void put(std::string_view text) { out_.append(text); }
  void fill(char c, size_t count) { out_.append(count, c); }

 private:
  std::string& out_;
};

// The digits of a number, with its minus sign, at the end of a buffer.
class NumberText {
 public:
  NumberText(const Directive& d, uint32_t bits) {
    bool negative = false;
    uint32_t magnitude = bits;
    if (d.conversion == 'd') {
      int32_t value = d.isLong ? static_cast<int32_t>(bits)
                               : static_cast<int16_t>(static_cast<uint16_t>(bits));
      negative = value < 0;
      magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    }
    uint32_t base = d.conversion == 'x' ? 16 : 10;
    do {
      digits_[--start_] = "0123456789ABCDEF"[magnitude % base];
      magnitude /= base;
    } while (magnitude != 0);
    if (negative) digits_[--start_] = '-';
  }

  std::string_view view() const {
    return std::string_view(digits_.data() + start_, digits_.size() - start_);
  }

 private:
  std::array<char, 11> digits_;  // "-" and ten decimal digits
  size_t start_ = digits_.size();
};

std::string_view stringText(const Directive& d, const FormatArg& arg) {
  if (arg.text == nullptr) return {};
  size_t limit = std::min(d.hasPrecision ? d.precision : STRING_PRINT_LIMIT, arg.length);
  size_t n = 0;
  while (n < limit && arg.text[n] != '\0') ++n;
  return std::string_view(arg.text, n);
}

// Zero padding goes in front of everything, the minus sign included.
template <class Out>
void putField(Out& out, const Directive& d, std::string_view body) {
  size_t padding = d.width > body.size() ? d.width - body.size() : 0;
  if (!d.leftJustify) out.fill(d.zeroPad ? '0' : ' ', padding);
  out.put(body);
  if (d.leftJustify) out.fill(' ', padding);
}

template <class Out>
void putConversion(Out& out, const Directive& d, const FormatArg& arg) {
  if (d.conversion == 's') {
    putField(out, d, stringText(d, arg));
  } else if (d.conversion == 'c') {
    const char c = static_cast<char>(arg.number);
    putField(out, d, std::string_view(&c, 1));
  } else {
    putField(out, d, NumberText(d, arg.number).view());
  }
}

// The format text was checked against the arguments when it was compiled.
template <class Out>
void formatInto(Out& out, std::string_view format, std::span<const FormatArg> args) {
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    size_t percent = std::min(format.find('%', i), format.size());
    out.put(format.substr(i, percent - i));
    if (percent == format.size()) return;
    Directive d = parseDirective(format, percent);
    i = d.end;
    if (d.conversion == '%') {
      out.put('%');
    } else {
      putConversion(out, d, args[next++]);
    }
  }
}

}  // namespace

void vprint(Platform& sys, std::string_view format, std::span<const FormatArg> args) {
  PlatformOut out(sys);
  formatInto(out, format, args);
}

void vformatTo(std::string& out, std::string_view format, std::span<const FormatArg> args) {
  StringOut sink(out);
  formatInto(sink, format, args);
}

}  // namespace fv::detail
