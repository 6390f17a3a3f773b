// A whole conversion over any file: it is converted or left as it was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/platform/platform.h"
#include "mend/convert_file.h"
#include "tests/support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fv::test::FakePlatform sys;
  fv::test::Bytes before(data, data + size);
  sys.addFile("F.FVD", before);
  fv::MatchInfo match;
  match.name = match.path = "F.FVD";
  fv::convertFile(sys, match);
  const fv::test::Bytes& after = sys.file("F.FVD");
  bool untouched = after == before;
  // The name is printed too, so only the end of the output tells: the
  // file's line, or behind it the note of what a stopped conversion left
  // and was cut off.
  std::string_view out = sys.out();
  size_t lastLine = out.rfind('\n', out.size() < 2 ? 0 : out.size() - 2);
  if (lastLine != std::string_view::npos && out.substr(lastLine + 1).starts_with("NOTE: "))
    out = out.substr(0, lastLine + 1);
  bool converted = out.ends_with(" has been converted.\n");
  if (untouched == converted || sys.liveBlocks() != 0) __builtin_trap();
  return 0;
}
