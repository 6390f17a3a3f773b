// The cleaner asked to stop at every point of a compaction, a journal it
// cannot make, a journal left by an earlier run, and a file another
// program holds.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "common/record.h"
#include "sweep/sweep_command.h"
#include "tests/fake_run.h"
#include "tests/fixture_writer.h"
#include "tests/stream_contents.h"
#include "tests/sweep_again.h"

namespace fv::test {
namespace {

const std::string DB = FAKE_FILE;
const std::string JOURNAL = ".F.FVD.fvj";

// Free space spread over several batches' worth of records.
Bytes spreadOut() {
  FixtureWriter w(FreeForm);
  w.record(Free, Bytes(100, 0));
  for (int i = 0; i < 150; ++i) {
    w.record(i % 2 == 0 ? Base : Key, Bytes(3000, static_cast<uint8_t>(i)), static_cast<uint32_t>(i));
    if (i % 4 == 0) w.record(Free, Bytes(2500, 0));
  }
  return w.bytes();
}

bool says(const FakeRun& run, const std::string& text) { return run.out.find(text) != std::string::npos; }

TEST(SweepInterruption, AStopAtAnyOperationLeavesASoundFileThatTheNextRunFinishes) {
  const Bytes before = spreadOut();
  const FakeRun clean = sweepOnFake({{DB, before}});
  const Bytes& compacted = clean.file();
  int leftAsItWas = 0, partlyCompressed = 0, finished = 0;
  forEveryOperation(clean.operations, [&](long n) {
    FakeRun run = sweepOnFake({{DB, before}}, {},
                              [n](FakePlatform& sys) { sys.requestStopAtOperation(n, SIGTERM); });
    std::string what = "stop at operation " + std::to_string(n) + "\n" + run.out;
    const Bytes& file = run.file();
    ASSERT_FALSE(run.has(JOURNAL)) << what;
    if (says(run, "** Interrupted: F.FVD left as it was **\n")) {
      ++leftAsItWas;
      ASSERT_EQ(file, before) << what;
    } else if (says(run, "** Interrupted: F.FVD partly compressed, every record kept; run fvsweep "
                         "on it again to finish **\n")) {
      ++partlyCompressed;
      ASSERT_TRUE(readStream(file).endsCleanly) << what;
      ASSERT_EQ(nonFreeRecords(file), nonFreeRecords(before)) << what;
      ASSERT_LT(file.size(), before.size() + 1) << what;
    } else {
      // A stop asked for during the last writes waits for them.
      ++finished;
      ASSERT_EQ(run.out, clean.out) << what;
      ASSERT_EQ(file, compacted) << what;
      return;
    }
    ASSERT_FALSE(says(run, "Total Records")) << what;
    NextRun next = sweepAgain(run.files, DB);
    ASSERT_EQ(next.file, compacted) << what << next.out;
  });
  EXPECT_GT(leftAsItWas, 0);
  EXPECT_GT(partlyCompressed, 0);
  EXPECT_GT(finished, 0);
}

TEST(SweepInterruption, AStopWhileAFileIsFinishedSweepsNoFurtherFile) {
  Bytes before = spreadOut();
  long operations = sweepOnFake({{DB, before}}).operations;
  FakePlatform sys;
  sys.addFile("A.FVD", before);
  sys.addFile("B.FVD", before);
  sys.requestStopAtOperation(operations, SIGINT);
  const char* argv[] = {"fvsweep", "*.FVD"};
  runSweep(sys, 2, argv);
  EXPECT_NE(sys.out().find("File compressed"), std::string::npos) << sys.out();
  EXPECT_TRUE(sys.out().ends_with("** Interrupted: A.FVD finished; no further files swept **\n"))
      << sys.out();
  EXPECT_EQ(sys.file("B.FVD"), before);
}

TEST(SweepInterruption, AJournalThatCannotBeMadeLeavesTheFileAsItWas) {
  const Bytes before = spreadOut();
  struct Case {
    FileOp op;
    const char* says;
  };
  for (const Case& c : {Case{FileOp::Create, "** couldn't make the journal .F.FVD.fvj - error code:"},
                        Case{FileOp::SyncFolder, "** couldn't make the journal .F.FVD.fvj durable; "
                                                 "F.FVD left as it was **\n"}}) {
    FakeRun run =
        sweepOnFake({{DB, before}}, {}, [&](FakePlatform& sys) { sys.failNthOf(JOURNAL, c.op, 1); });
    EXPECT_TRUE(says(run, c.says)) << run.out;
    EXPECT_TRUE(says(run, "Total Records")) << run.out;
    EXPECT_FALSE(says(run, "File compressed")) << run.out;
    EXPECT_EQ(run.files, (Files{{DB, before}}));
  }
}

// A sync that fails ahead of a checkpoint leaves the journal for the next run.
Files pendingCompaction(const Bytes& before) {
  FakeRun failed =
      sweepOnFake({{DB, before}}, {}, [](FakePlatform& sys) { sys.failNthOf(DB, FileOp::Sync, 1); });
  EXPECT_TRUE(failed.has(JOURNAL)) << failed.out;
  return failed.files;
}

TEST(SweepInterruption, AnUnfinishedCompactionIsFinishedFirstAndOnlyWithoutC) {
  const Bytes before = spreadOut();
  const FakeRun clean = sweepOnFake({{DB, before}});
  const Files pending = pendingCompaction(before);

  SwitchFlags listOnly;
  listOnly.compact = false;
  FakeRun refused = sweepOnFake(pending, listOnly);
  EXPECT_EQ(refused.out, "** F.FVD has an unfinished compaction; run fvsweep on it without -c to "
                         "finish it **\n");
  EXPECT_EQ(refused.files, pending);

  FakeRun resumed = sweepOnFake(pending);
  EXPECT_TRUE(resumed.out.starts_with("Finishing the interrupted compaction of F.FVD\n")) << resumed.out;
  EXPECT_EQ(resumed.files, (Files{{DB, clean.file()}}));
}

TEST(SweepInterruption, AJournalThatDoesNotFitTheFileLeavesBothAlone) {
  Files pending = pendingCompaction(spreadOut());
  pending[DB].resize(pending[DB].size() + 12);
  FakeRun run = sweepOnFake(pending);
  EXPECT_EQ(run.out, "** the journal .F.FVD.fvj does not fit F.FVD; both left alone **\n");
  EXPECT_EQ(run.files, pending);
}

TEST(SweepInterruption, AJournalWithoutAWholeCheckpointIsDroppedAndTheFileCompacted) {
  const Bytes before = spreadOut();
  const FakeRun clean = sweepOnFake({{DB, before}});
  for (const Bytes& journal : {Bytes{}, Bytes(40, 0xAB)}) {
    FakeRun run = sweepOnFake({{DB, before}, {JOURNAL, journal}});
    EXPECT_EQ(run.out, clean.out);
    EXPECT_EQ(run.files, clean.files);
  }
}

TEST(SweepInterruption, AFileHeldByAnotherProgramIsLeftAlone) {
  const Bytes before = spreadOut();
  for (OpenMode held : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
    FakeRun run =
        sweepOnFake({{DB, before}}, {}, [&](FakePlatform& sys) { sys.holdElsewhere(DB, held); });
    EXPECT_EQ(run.out, "F.FVD is in use by another program; left alone\n");
    EXPECT_EQ(run.file(), before);
  }
}

}  // namespace
}  // namespace fv::test
