/*
 * Sweeps one file again on a fresh fake platform, without injected faults, and reports the output,
 * the bytes (empty if the file is gone) and any journal left.
 */
#include "tests/sweep_again.h"

#include "common/compaction_journal.h"
#include "sweep/sweep_file.h"

namespace fv::test {

NextRun sweepAgain(const std::map<std::string, Bytes>& files, const std::string& name) {
  FakePlatform sys;
  for (const auto& [path, bytes] : files) sys.addFile(path, bytes);
  MatchInfo match;
  match.name = match.path = name;
  sweepFile(sys, SwitchFlags{}, match);
  return {sys.out(), sys.hasFile(name) ? sys.file(name) : Bytes{},
          sys.hasFile(journalPathFor(name))};
}

}  // namespace fv::test
