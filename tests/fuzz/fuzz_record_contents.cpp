// The listings of record contents over any body: field values, calendar
// keys, text and hexadecimal bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sweep/body_dumps.h"
#include "sweep/calendar_key_line.h"
#include "tests/support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fv::test::FakePlatform sys;
  sys.discardOut();
  std::span<const uint8_t> body(data, size);
  fv::dumpFieldValues(sys, body);
  {
    fv::ListingLine line(sys);
    fv::printCalendarKey(line, body);
  }
  fv::dumpHex(sys, body);
  std::string text(reinterpret_cast<const char*>(data), size);
  fv::dumpText(sys, text.c_str());
  if (sys.liveBlocks() != 0) __builtin_trap();
  return 0;
}
