// A template definition read from any body, parsed and listed field by
// field, with everything it took given back.
#include <cstddef>
#include <cstdint>

#include "sweep/list_template.h"
#include "tests/support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  fv::test::FakePlatform sys;
  sys.discardOut();
  // Item counts run to 32,767 a field, and every item is listed: a small
  // heap keeps each run quick and sends the large ones down the
  // out-of-memory path.
  sys.setHeapLimit(16 * 1024);
  fv::dumpTemplateDef(sys, std::span<const uint8_t>(data, size));
  if (sys.liveBlocks() != 0) __builtin_trap();
  return 0;
}
