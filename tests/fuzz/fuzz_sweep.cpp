// The cleaner's whole walk over any bytes: the first byte picks the
// switches, whether the compactor has its batch and whether the file is
// read through small file buffers (so that records are stepped through in
// memory and cross the ends of the blocks), the rest is the file, listed
// and compacted in memory.
#include <cstddef>
#include <cstdint>

#include "sweep/sweep_file.h"
#include "tests/support/buffered_platform.h"
#include "tests/support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fv::SwitchFlags flags;
  flags.quiet = (data[0] & 0x01) == 0;
  flags.showPositions = (data[0] & 0x02) != 0;
  flags.dumpBaseData = (data[0] & 0x04) != 0;
  flags.dumpTemplates = (data[0] & 0x08) != 0;
  flags.showStamps = (data[0] & 0x10) != 0;
  flags.compact = (data[0] & 0x20) == 0;
  bool batchFits = flags.compact && (data[0] & 0x40) == 0;
  bool buffered = (data[0] & 0x80) != 0;
  fv::test::FakePlatform sys;
  sys.discardOut();
  // Template item counts run to 32,767 a field and every item is listed: a
  // small heap keeps each run quick and sends the large ones down the
  // out-of-memory path. The compactor's batch comes on top, or it moves
  // the records in pieces.
  constexpr size_t COMPACTOR_BATCH = 256 * 1024;
  sys.setHeapLimit(16 * 1024 + (batchFits ? COMPACTOR_BATCH : 0));
  sys.addFile("F.FVD", fv::test::Bytes(data + 1, data + size));
  fv::MatchInfo match;
  match.name = match.path = "F.FVD";
  constexpr uint32_t SMALL_BLOCK = 256;
  fv::test::BufferedPlatform throughBuffers(sys, SMALL_BLOCK);
  fv::sweepFile(buffered ? static_cast<fv::Platform&>(throughBuffers) : sys, flags, match);
  if (sys.liveBlocks() != 0) __builtin_trap();
  return 0;
}
