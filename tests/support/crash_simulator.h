// What a crash can leave of the files, built from the log of changes a run
// made (FakePlatform::logChanges): the process dying after any change or
// in the middle of a write, and the machine losing power with only what
// was synced certain to be on the disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace fv::test {

struct CrashState {
  std::map<std::string, Bytes> files;
  std::string what;  // how this state came about, for failure messages
};

// Every state that a crash during `changes`, made to the files `before`,
// can leave, from a seeded sample where the states are too many to list:
//  - process death after each prefix of the log, and in the middle of each
//    write, cut at every page bound (a sample of them in long writes) and
//    at one random byte;
//  - power loss after each prefix: a write or cut made since the last sync
//    of its file is kept or dropped 512-byte sector by sector, in any
//    order, and a file made or removed since its folder's last sync may
//    not have been.
std::vector<CrashState> crashStates(const std::map<std::string, Bytes>& before,
                                    const std::vector<FileChange>& changes, uint32_t seed);

}  // namespace fv::test
