// The salvage scan over any bytes, the bodies judged by the type the file
// header names: records and gaps come in order, never overlap, lie inside
// the file, and a repaired record is only ever cut shorter, and doubtful;
// the scan ends.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/format/record.h"
#include "common/format/record_scan.h"
#include "tests/support/fake_platform.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fv::test::FakePlatform sys;
  sys.addFile("F.FVD", fv::test::Bytes(data, data + size));
  fv::OpenError error = fv::OpenError::None;
  std::unique_ptr<fv::File> file = sys.openFile("F.FVD", fv::OpenMode::ReadOnly, error);
  fv::RecordHeader header;
  fv::FileHeader fileHeader;
  if (!fv::readFileHeader(*file, header, fileHeader)) return 0;
  auto length = static_cast<int64_t>(size);
  fv::RecordScanner scanner(*file, length, fileHeader.dbType());
  int64_t covered = fv::FIRST_RECORD_OFFSET;
  for (int64_t steps = 0;; ++steps) {
    check(steps <= length + 1);
    fv::ScanStep step = scanner.next();
    if (step == fv::ScanStep::End || step == fv::ScanStep::ReadFailed) break;
    if (step == fv::ScanStep::Gap) {
      const fv::ScannedGap& g = scanner.gap();
      check(g.position >= covered && g.length > 0 && g.position + g.length <= length);
      covered = g.position + g.length;
      continue;
    }
    const fv::ScannedRecord& r = scanner.record();
    int64_t end = r.position + static_cast<int64_t>(fv::RECORD_HEADER_SIZE) + r.length;
    check(r.position >= covered && end <= length);
    check(r.length <= r.header.length && r.body.size() == r.length);
    check(!r.repaired() || !r.sure);
    covered = end;
  }
  return 0;
}
