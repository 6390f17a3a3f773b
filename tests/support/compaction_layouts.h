// Databases laid out to give compaction work of every shape: free space at
// the start, spread over several batches, at the end, a first gap smaller
// than a batch, gaps above 64 KiB, a damaged end, no record kept and one,
// damage in the middle that compaction stops in front of, checkpoints
// whose bounds fall inside batches, and a last run across the end of the
// first read-ahead block.
#pragma once

#include <vector>

#include "tests/support/file_layout.h"

namespace fv::test {

std::vector<Layout> compactionLayouts();

}  // namespace fv::test
