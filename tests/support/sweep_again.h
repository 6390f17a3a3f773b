// The cleaner run once more, plainly and with nothing failing, over files
// that an earlier run failed or was stopped in: what a user's next run
// leaves.
#pragma once

#include <map>
#include <string>

#include "tests/support/fake_run.h"

namespace fv::test {

struct NextRun {
  std::string out;
  Bytes file;
  bool journalLeft = false;
};

NextRun sweepAgain(const std::map<std::string, Bytes>& files, const std::string& name,
                   const Wrap& wrap = {});

}  // namespace fv::test
