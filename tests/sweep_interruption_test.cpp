// The cleaner asked to stop at every point of a compaction, a journal it
// cannot make, a journal left by an earlier run, and a file another
// program holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "common/format/record.h"
#include "sweep/sweep_command.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/stream_contents.h"
#include "tests/support/sweep_again.h"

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

// The second sync fails: the journal's newest checkpoint comes after
// records have been moved in front of its write position.
Files movedThenStopped(const Bytes& before) {
  FakeRun failed =
      sweepOnFake({{DB, before}}, {}, [](FakePlatform& sys) { sys.failNthOf(DB, FileOp::Sync, 2); });
  EXPECT_TRUE(failed.has(JOURNAL)) << failed.out;
  return failed.files;
}

// Another database of the same length and layout, with other records.
Bytes otherOfTheSameLength() {
  FixtureWriter w(FreeForm);
  w.record(Free, Bytes(100, 0));
  for (int i = 0; i < 150; ++i) {
    w.record(i % 2 == 0 ? Key : Base, Bytes(3000, static_cast<uint8_t>(200 - i)), static_cast<uint32_t>(i + 7));
    if (i % 4 == 0) w.record(Free, Bytes(2500, 0));
  }
  return w.bytes();
}

// A journal whose positions and lengths fit the file, but whose checkpoint
// the file's bytes do not match, is never applied: the database a backup
// put back, another database of the same length, or one that grew.
TEST(SweepInterruption, AJournalThatDoesNotBelongToTheFileLeavesBothAlone) {
  const Bytes before = spreadOut();
  const Files pending = movedThenStopped(before);
  Bytes longer = pending.at(DB);
  longer.resize(longer.size() + 12);
  ASSERT_EQ(otherOfTheSameLength().size(), before.size());
  for (const Bytes& database : {before, otherOfTheSameLength(), longer}) {
    const Files files{{DB, database}, {JOURNAL, pending.at(JOURNAL)}};
    FakeRun run = sweepOnFake(files);
    EXPECT_EQ(run.out, "** the journal .F.FVD.fvj does not belong to F.FVD; both left alone **\n");
    EXPECT_EQ(run.files, files);
  }
  FakeRun resumed = sweepOnFake(pending);
  EXPECT_TRUE(resumed.out.starts_with("Finishing the interrupted compaction of F.FVD\n")) << resumed.out;
  EXPECT_EQ(resumed.files, (Files{{DB, sweepOnFake({{DB, before}}).file()}}));
}

// A slot that could not be read may hold the newer checkpoint: a failed
// read of the journal, at whatever read it comes, leaves both files as
// they are, and the next run finishes the compaction.
TEST(SweepInterruption, AJournalThatCannotBeReadLeavesBothAlone) {
  const Bytes before = spreadOut();
  const Files pending = movedThenStopped(before);
  for (long n = 1; n <= 3; ++n) {
    FakeRun run = sweepOnFake(pending, {}, [n](FakePlatform& sys) {
      sys.failNthOf(JOURNAL, FileOp::Read, n);
    });
    EXPECT_TRUE(run.out.starts_with("** reading the journal .F.FVD.fvj of F.FVD failed - error "
                                    "code:"))
        << n << "\n" << run.out;
    EXPECT_EQ(run.files, pending) << n;
  }
  FakeRun resumed = sweepOnFake(pending);
  EXPECT_EQ(resumed.files, (Files{{DB, sweepOnFake({{DB, before}}).file()}}));
}

// The first release's journals named their database by its length alone.
TEST(SweepInterruption, AJournalOfTheFirstReleaseIsLeftAloneWithTheFile) {
  Bytes firstRelease(64, 0);
  std::copy_n("FVJ1", 4, firstRelease.begin());
  const Files files{{DB, spreadOut()}, {JOURNAL, firstRelease}};
  FakeRun run = sweepOnFake(files);
  EXPECT_EQ(run.out, "** the journal .F.FVD.fvj of F.FVD was written by fvsweep 1.0; both left "
                     "alone **\n");
  EXPECT_EQ(run.files, files);
}

// A link at the journal's name, to another database's live journal or to
// any file, is neither read nor written through.
TEST(SweepInterruption, ALinkAtTheJournalsNameIsNotFollowed) {
  const Bytes before = spreadOut();
  const Files pending = movedThenStopped(before);
  for (bool symbolic : {true, false}) {
    FakeRun run = sweepOnFake({{DB, before}, {"B.FVD", pending.at(DB)}, {".B.FVD.fvj", pending.at(JOURNAL)}},
                              {}, [&](FakePlatform& sys) {
                                if (symbolic)
                                  sys.addSymbolicLink(JOURNAL, ".B.FVD.fvj");
                                else
                                  sys.addHardLink(JOURNAL, ".B.FVD.fvj");
                              });
    EXPECT_EQ(run.out, "** the journal .F.FVD.fvj of F.FVD is a link or not a regular file; both "
                       "left alone **\n");
    EXPECT_EQ(run.file(), before);
    EXPECT_EQ(run.file(".B.FVD.fvj"), pending.at(JOURNAL));
    EXPECT_EQ(run.file("B.FVD"), pending.at(DB));
  }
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
