// Faults that do not pass: from some operation of a compaction on, every
// write to the database fails (a disk that filled up, or broke), or every
// operation on every file does. Whatever operation the fault begins at, no
// record is lost: the file is a sound stream with every record it kept, or
// the journal stays beside it, and says so, until a run that nothing fails
// finishes the compaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/compaction_journal.h"
#include "tests/support/compaction_layouts.h"
#include "tests/support/crash_simulator.h"
#include "tests/support/fake_run.h"
#include "tests/support/last_line.h"
#include "tests/support/open_file.h"
#include "tests/support/stream_contents.h"
#include "tests/support/sweep_again.h"

namespace fv::test {
namespace {

const std::string DB = FAKE_FILE;
const std::string JOURNAL = journalPathFor(DB);

constexpr int CODE_EIO = 5;
constexpr int CODE_ENOSPC = 28;

struct PersistentFault {
  const char* what;
  int code;
  bool everyFile;  // every operation on every file, or the database's writes alone
};

// The error code changes only what the lines say, so every file failing
// at once is tried with one of them.
const PersistentFault FAULTS[] = {
    {"database writes, no room", CODE_ENOSPC, false},
    {"database writes, I/O error", CODE_EIO, false},
    {"everything, no room", CODE_ENOSPC, true},
};

Setup failingFrom(const PersistentFault& fault, long from) {
  return [fault, from](FakePlatform& sys) {
    sys.setFailureCode(fault.code);
    if (fault.everyFile)
      sys.failOperationsFrom(from);
    else
      sys.failWritesOfFrom(DB, from);
  };
}

// Whether the journal that a run left holds a checkpoint to finish from.
bool holdsACheckpoint(const Files& files) {
  if (files.count(JOURNAL) == 0) return false;
  FakePlatform sys;
  sys.addFile(JOURNAL, files.at(JOURNAL));
  Checkpoint checkpoint;
  return readNewestCheckpoint(*openFile(sys, JOURNAL, OpenMode::ReadOnly), checkpoint) ==
         JournalContents::Checkpoint;
}

// A file that does not read right alone needs its journal, and the run
// must say that it kept it.
void expectNothingLost(const Bytes& before, const Bytes& compacted, const FakeRun& run) {
  bool sound = keptRecords(run.file()) == keptRecords(before) &&
               (readStream(run.file()).endsCleanly || !readStream(before).endsCleanly);
  if (!sound) {
    EXPECT_TRUE(holdsACheckpoint(run.files)) << run.out;
    EXPECT_NE(lastLine(run.out).find(" .F.FVD.fvj kept; run fvsweep on it again"),
              std::string::npos) << run.out;
  }
  NextRun next = sweepAgain(run.files, DB);
  EXPECT_EQ(next.file, compacted) << run.out << next.out;
  EXPECT_FALSE(next.journalLeft) << run.out << next.out;
}

// Failing the database's writes from operation N on is failing them from
// its first write at or after N: one run for each write is every case.
std::vector<long> faultStarts(const PersistentFault& fault, const FakeRun& clean) {
  std::vector<long> starts;
  if (fault.everyFile) {
    for (long n = 1; n <= clean.operations; ++n) starts.push_back(n);
    return starts;
  }
  for (const FileChange& change : clean.changes)
    if (change.op == FileOp::Write && change.path == DB) starts.push_back(change.operation);
  return starts;
}

class PersistentFaults : public ::testing::TestWithParam<Layout> {};

TEST_P(PersistentFaults, FromEveryOperationOnNoRecordIsLost) {
  const Bytes& before = GetParam().file;
  FakeRun clean = sweepOnFake({{DB, before}}, {}, [](FakePlatform& sys) { sys.logChanges(); });
  int runs = 0;
  for (const PersistentFault& fault : FAULTS) {
    SCOPED_TRACE(fault.what);
    for (long from : faultStarts(fault, clean)) {
      SCOPED_TRACE("from operation " + std::to_string(from));
      FakeRun run = sweepOnFake({{DB, before}}, {}, failingFrom(fault, from));
      expectNothingLost(before, clean.file(), run);
      if (::testing::Test::HasFailure()) GTEST_FAIL() << "stopped at the first failure";
      ++runs;
    }
  }
  RecordProperty("faults_injected", runs);
}

// A failed write sets off writes that put things right (the batch put back,
// the gap marked free, the journal kept or removed); a crash among them, or
// a power cut, still leaves what the next run finishes. A few fault starts,
// spread over the compaction, each crashed at every point of its log.
TEST_P(PersistentFaults, ACrashWhileAFailureIsPutRightLosesNothing) {
  const Bytes& before = GetParam().file;
  FakeRun clean = sweepOnFake({{DB, before}}, {}, [](FakePlatform& sys) { sys.logChanges(); });
  std::vector<long> starts = faultStarts(FAULTS[0], clean);
  constexpr size_t SAMPLES = 4;
  for (size_t i = 0; i < SAMPLES && !starts.empty(); ++i) {
    long from = starts[i * (starts.size() - 1) / (SAMPLES - 1)];
    // That write alone fails, so that the writes putting it right are made;
    // or every write from it on, so that they fail too.
    for (bool lasting : {false, true}) {
      SCOPED_TRACE((lasting ? "database writes failing from operation " : "operation ") +
                   std::to_string(from));
      FakeRun failed = sweepOnFake({{DB, before}}, {}, [&](FakePlatform& sys) {
        if (lasting)
          failingFrom(FAULTS[0], from)(sys);
        else
          sys.failOperation(from);
        sys.logChanges();
      });
      for (const CrashState& state :
           crashStates({{DB, before}}, failed.changes, 2030 + static_cast<uint32_t>(i))) {
        NextRun next = sweepAgain(state.files, DB);
        ASSERT_EQ(next.file, clean.file()) << state.what << "\n" << failed.out << next.out;
        ASSERT_FALSE(next.journalLeft) << state.what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PersistentFaults, ::testing::ValuesIn(compactionLayouts()),
                         layoutName);

}  // namespace
}  // namespace fv::test
