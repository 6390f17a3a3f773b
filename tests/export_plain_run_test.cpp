// The plain runs the exporter's writers find many bytes at a time: a run
// ends at the first byte that is not plain, wherever in the sixteen-byte
// and eight-byte steps it lies, whatever stands behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/plain_run.h"

namespace fv::test {
namespace {

TEST(PlainRun, TheCopiedRunEndsAtTheFirstByteThatIsNotPlain) {
  // Plain bytes at the edges of printable ASCII and beside the reserved ones.
  const std::string filler = " ~!+-:[]{}0aZ";
  const uint8_t notPlain[] = {0x00, 0x1F, 0x7F, 0x80, 0xFF, '\\', ',', ';'};
  for (size_t n = 0; n <= 40; ++n) {
    std::vector<uint8_t> text(n);
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<uint8_t>(filler[i % filler.size()]);
    std::vector<char> to(n + 1, '?');
    EXPECT_EQ(copyPlainRun(to.data(), text, '\\', ',', ';'), n) << n;
    EXPECT_EQ(std::string(to.data(), n), std::string(text.begin(), text.end()));
    for (size_t at = 0; at < n; ++at) {
      for (uint8_t c : notPlain) {
        std::vector<uint8_t> special = text;
        special[at] = c;
        // A byte that is not plain behind the first must not move the end.
        if (at + 1 < n) special[at + 1] = 0x00;
        std::vector<char> out(n + 1, '?');
        ASSERT_EQ(copyPlainRun(out.data(), special, '\\', ',', ';'), at) << n << " " << at << " " << +c;
        EXPECT_EQ(std::string(out.data(), at), std::string(text.begin(), text.begin() + static_cast<long>(at)));
        EXPECT_EQ(out[n], '?') << "written past the text";
      }
    }
  }
}

}  // namespace
}  // namespace fv::test
