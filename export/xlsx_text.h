// A cell's text as the workbook's XML can hold it. XML 1.0 takes no
// control character but TAB, LF and CR, and its readers turn a CR into an
// LF; the Office format writes such a character as "_xHHHH_" (its UTF-16
// code in hex), and an underscore that would begin such a sequence as
// "_x005F_". Readers that decode the sequences give every value back as
// it was; the others show them as written.
#pragma once

#include <string>
#include <string_view>

namespace fv {

// Appends the UTF-8 text with every control character but TAB and LF, CR
// among them, written as "_xHHHH_", and the underscore of any "_xHHHH_" in
// the text itself, or of one the escapes would make, as "_x005F_".
void appendXlsxText(std::string_view text, std::string& out);

}  // namespace fv
