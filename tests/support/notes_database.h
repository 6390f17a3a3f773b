// The notebook of the damage tests: three notes with their keys and a Free
// record between, and two copies with the damage old disks leave: the
// first record's length set to 0x00FF, and 32 zeros over the second data
// record's header.
#pragma once

#include <vector>

#include "tests/support/fixture_writer.h"

namespace fv::test {

Bytes notes();

struct Damaged {
  const char* name;
  Bytes file;
};
std::vector<Damaged> damagedNotes();

}  // namespace fv::test
