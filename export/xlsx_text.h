// A cell's text as the workbook's XML can hold it. XML 1.0 takes no
// control character but TAB, LF and CR, and its readers turn a CR into an
// LF; the Office format writes such a character as "_xHHHH_" (its UTF-16
// code in hex), and an underscore that would begin such a sequence as
// "_x005F_". Readers that decode the sequences give every value back as
// it was; the others show them as written.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "export/plain_run.h"

namespace fv {

// A byte that a cell's text holds as it is: printable ASCII other than
// the three characters XML writes as entities (<, >, &) and the
// underscore, which may begin an escape.
inline bool isSheetPlainByte(uint8_t c) {
  return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&' && c != '_';
}

// Copies the sixteen bytes and says whether any of them is not plain.
inline bool copySheetLanesHoldsSpecial(char* to, const uint8_t* from) {
  ByteLanes v;
  std::memcpy(&v, from, sizeof v);
  std::memcpy(to, &v, sizeof v);
  ByteLanes special = (v < 0x20) | (v >= 0x7F) | (v == '<') | (v == '>') | (v == '&') | (v == '_');
  uint64_t halves[2];
  std::memcpy(halves, &special, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Copies the text to `to`, which has room for all of it, when every byte
// is plain, and says whether it was: most values are, and go into the
// sheet as they are. Sixteen bytes are looked at and copied at a time, the
// last piece over bytes already copied. What a false leaves at `to` means
// nothing.
inline bool copyIfSheetPlain(char* to, std::span<const uint8_t> text) {
  constexpr size_t LANES = sizeof(ByteLanes);
  const size_t n = text.size();
  if (n >= LANES) {
    bool special = false;
    for (size_t i = 0; i + LANES <= n; i += LANES)
      special |= copySheetLanesHoldsSpecial(to + i, text.data() + i);
    special |= copySheetLanesHoldsSpecial(to + n - LANES, text.data() + n - LANES);
    return !special;
  }
  for (size_t i = 0; i < n; ++i) {
    if (!isSheetPlainByte(text[i])) return false;
    to[i] = static_cast<char>(text[i]);
  }
  return true;
}

// Appends the UTF-8 text with every control character but TAB and LF, CR
// among them, written as "_xHHHH_", and the underscore of any "_xHHHH_" in
// the text itself, or of one the escapes would make, as "_x005F_".
void appendXlsxText(std::string_view text, std::string& out);

}  // namespace fv
