/*
 * Hands the files to sweepOnFake() with default switches and setup; a named file that is gone
 * afterwards comes back as empty bytes.
 */
#include "tests/support/sweep_again.h"

#include "common/format/compaction_journal.h"
#include "tests/support/fake_run.h"

namespace fv::test {

NextRun sweepAgain(const std::map<std::string, Bytes>& files, const std::string& name,
                   const Wrap& wrap) {
  FakeRun run = sweepOnFake(files, SwitchFlags{}, Setup{}, name, wrap);
  return {run.out, run.has(name) ? run.file(name) : Bytes{}, run.has(journalPathFor(name))};
}

}  // namespace fv::test
