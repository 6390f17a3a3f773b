// A whole conversion over any file: it is converted or left as it was.
#include <cstddef>
#include <cstdint>

#include "common/platform.h"
#include "mend/convert_file.h"
#include "tests/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fv::test::FakePlatform sys;
  fv::test::Bytes before(data, data + size);
  sys.addFile("F.FVD", before);
  fv::MatchInfo match;
  match.name = match.path = "F.FVD";
  fv::convertFile(sys, match);
  const fv::test::Bytes& after = sys.file("F.FVD");
  bool untouched = after == before;
  // The name is printed too, so only the end of the output tells.
  bool converted = sys.out().ends_with(" has been converted.\n");
  if (untouched == converted || sys.liveBlocks() != 0) __builtin_trap();
  return 0;
}
