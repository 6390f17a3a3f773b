// The records of a database file's bytes, read with the tools' own record
// cursor, for tests that check what a run left.
#pragma once

#include <vector>

#include "tests/support/fixture_writer.h"

namespace fv::test {

// The records behind the header record, and whether the stream ends exactly
// at the end of the bytes (no partial header, no body cut short).
struct StreamContents {
  std::vector<RecordSpec> records;
  bool endsCleanly = false;
};
StreamContents readStream(const Bytes& file);

// The records that are not Free, in order: what compaction must keep.
std::vector<RecordSpec> nonFreeRecords(const Bytes& file);

}  // namespace fv::test
