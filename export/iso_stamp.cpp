#include "export/iso_stamp.h"

namespace fv {
namespace {

// The digits of a value that is known to fit them.
void appendDigits(std::string& out, int value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
  out += text;
}

}  // namespace


std::optional<std::string> isoStamp(DosDate date, DosTime time) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(date, &year, &month, &day);
  unpackTime(time, &hours, &minutes, &seconds);
  bool dateValid = month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
  bool timeValid = hours < 24 && minutes < 60 && seconds < 60;
  if (!dateValid || !timeValid) return std::nullopt;
  std::string text;
  appendDigits(text, year, 4);
  text += '-';
  appendDigits(text, month, 2);
  text += '-';
  appendDigits(text, day, 2);
  text += 'T';
  appendDigits(text, hours, 2);
  text += ':';
  appendDigits(text, minutes, 2);
  text += ':';
  appendDigits(text, seconds, 2);
  return text;
}

}  // namespace fv
