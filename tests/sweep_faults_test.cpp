// The cleaner against a file system that fails: whatever operation fails,
// no record is lost, the file stays a record stream and the failure is said.
#include <gtest/gtest.h>

#include <string>

#include "common/format/record.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/stream_contents.h"

namespace fv::test {
namespace {

const RecordSpec A{Base, textBytes("alpha record"), 1};
const RecordSpec F{Free, Bytes(20, 0xEE), 2};
const RecordSpec B{Base, textBytes("bravo"), 3};
const RecordSpec C{Base, textBytes("charlie"), 4};

Bytes fileOf(std::initializer_list<RecordSpec> records) {
  FixtureWriter w(FreeForm, "FAULTS");
  for (const RecordSpec& r : records) w.record(r);
  return w.bytes();
}

// All that the cleaner prints without -s for a file made by fileOf: the
// lines of the file, then `rest`.
std::string quietOutput(const std::string& rest) {
  return "Reading....\n \nProcessing Folvex file:F.FVD  Name:FAULTS\nType:FREE FORM FOLVEX\n" + rest;
}

const std::string TOTALS_AFBC =
    "Total Records: 4  Base: 3  Key: 0  Free: 1  Other: 0  Free Space: 20\n";

void expectKept(const Bytes& file, const std::vector<RecordSpec>& kept) {
  StreamContents stream = readStream(file);
  EXPECT_TRUE(stream.endsCleanly);
  EXPECT_EQ(nonFreeRecords(file), kept);
}

TEST(SweepFaults, FailedWriteStopsCompactionAndKeepsEveryRecord) {
  for (uint32_t shortBytes : {0u, 5u}) {
    FakeRun s = sweepOnFake({{FAKE_FILE, fileOf({A, F, B, C})}}, {}, [&](FakePlatform& sys) {
      sys.setShortWriteBytes(shortBytes);
      sys.failNthOf(FAKE_FILE, FileOp::Write, 1);  // B and C, which move together at the end
    });
    EXPECT_EQ(s.out, quietOutput(TOTALS_AFBC +
                                 "** write failed at 000048 - error code:5; compaction stopped **\n"
                                 "** File not compressed: compaction stopped at 000068 **\n"));
    EXPECT_EQ(s.file().size(), fileOf({A, F, B, C}).size());
    expectKept(s.file(), {A, B, C});
  }
}

// The record moves into a gap smaller than itself, so a write that comes up
// short has already damaged its old place: it is put back from memory.
TEST(SweepFaults, RecordOverwrittenByAFailedMoveIsPutBack) {
  const RecordSpec smallFree{Free, Bytes(4, 0), 5};
  const RecordSpec big{Base, Bytes(40, 'b'), 6};
  Bytes before = fileOf({smallFree, big});
  FakeRun s = sweepOnFake({{FAKE_FILE, before}}, {}, [](FakePlatform& sys) {
    sys.setShortWriteBytes(30);  // past the 16 bytes of the gap
    sys.failNthOf(FAKE_FILE, FileOp::Write, 1);
  });
  EXPECT_EQ(s.out, quietOutput("Total Records: 2  Base: 1  Key: 0  Free: 1  Other: 0  Free Space: 4\n"
                               "** write failed at 000030 - error code:5; compaction stopped **\n"
                               "** File not compressed: compaction stopped at 000040 **\n"));
  EXPECT_EQ(s.file().size(), before.size());
  expectKept(s.file(), {big});
}

// A and B move in one batch; the write comes up short after reaching over
// A's old place and the kind 9 record between them. A and B go back from
// memory, and the damaged record, left out anyway, becomes a Free record.
TEST(SweepFaults, ShortBatchWritePutsBackEveryRunItReached) {
  const RecordSpec smallFree{Free, Bytes(4, 0), 5};
  const RecordSpec dropped{9, Bytes(8, 9), 6};
  const Bytes before = fileOf({smallFree, A, dropped, B, C});
  FakeRun s = sweepOnFake({{FAKE_FILE, before}}, {}, [](FakePlatform& sys) {
    sys.setShortWriteBytes(60);  // from 000030 over A at 000040 and the record at 000058
    sys.failNthOf(FAKE_FILE, FileOp::Write, 1);
  });
  EXPECT_EQ(s.out, quietOutput("Total Records: 5  Base: 3  Key: 0  Free: 1  Other: 1  Free Space: 4\n"
                               "** write failed at 000030 - error code:5; compaction stopped **\n"
                               "** File not compressed: compaction stopped at 000040 **\n"));
  EXPECT_EQ(s.file().size(), before.size());
  expectKept(s.file(), {A, B, C});
  StreamContents stream = readStream(s.file());
  ASSERT_EQ(stream.records.size(), 5u);
  EXPECT_EQ(stream.records[0].kind, Free);
  EXPECT_EQ(stream.records[2].kind, Free);
  EXPECT_EQ(stream.records[2].body.size(), 8u);
}

TEST(SweepFaults, FailedHeaderReadKeepsTheRestOfTheFile) {
  FakeRun s = sweepOnFake({{FAKE_FILE, fileOf({A, F, B, C})}}, {},
                          [](FakePlatform& sys) { sys.failNth(FileOp::Read, 6); });  // C's header
  EXPECT_EQ(s.out, quietOutput("** WARNING: -1 bytes not read **\n"
                               "Total Records: 3  Base: 2  Key: 0  Free: 1  Other: 0  Free Space: 20\n"
                               "** File not compressed: compaction stopped at 000079 **\n"));
  EXPECT_EQ(s.file().size(), fileOf({A, F, B, C}).size());
  expectKept(s.file(), {A, B, C});
  // B moved down, the gap behind it became free space.
  EXPECT_EQ(readStream(s.file()).records[1], B);
}

TEST(SweepFaults, FailedRunReadLeavesTheRecordsInPlace) {
  FakeRun s = sweepOnFake({{FAKE_FILE, fileOf({A, F, B, C})}}, {}, [](FakePlatform& sys) {
    sys.failNth(FileOp::Read, 7);  // B and C, read again to be moved together
  });
  // Nothing had been written: the file is as it was, and no more is said.
  EXPECT_EQ(s.out, quietOutput(TOTALS_AFBC +
                               "** read failed at 000068 - error code:5; compaction stopped **\n"));
  EXPECT_EQ(s.file().size(), fileOf({A, F, B, C}).size());
  expectKept(s.file(), {A, B, C});
  // Behind the free space, where they were.
  EXPECT_EQ(readStream(s.file()).records[2], B);
  EXPECT_EQ(readStream(s.file()).records[3], C);
}

// Five records of 60,000 bytes behind a Free record move in two writes:
// four of them, as many as the batch holds, then the last. When the second
// write fails, the first four stay moved and the last stays where it was.
TEST(SweepFaults, LargeRecordsMoveInSeveralRunsAndAFailureKeepsTheMovedOnes) {
  std::vector<RecordSpec> large;
  for (uint32_t id = 1; id <= 5; ++id) large.push_back({Base, Bytes(60000, static_cast<uint8_t>(id)), id});
  FixtureWriter w(FreeForm, "FAULTS");
  w.record(F);
  for (const RecordSpec& r : large) w.record(r);
  FixtureWriter compacted(FreeForm, "FAULTS");
  for (const RecordSpec& r : large) compacted.record(r);

  EXPECT_EQ(sweepOnFake({{FAKE_FILE, w.bytes()}}).file(), compacted.bytes());

  FakeRun s = sweepOnFake({{FAKE_FILE, w.bytes()}}, {},
                          [](FakePlatform& sys) { sys.failNthOf(FAKE_FILE, FileOp::Write, 2); });
  EXPECT_EQ(s.out, quietOutput("Total Records: 6  Base: 5  Key: 0  Free: 1  Other: 0  Free Space: 20\n"
                               "** write failed at 03A9E0 - error code:5; compaction stopped **\n"
                               "** File not compressed: compaction stopped at 03AA00 **\n"));
  expectKept(s.file(), large);
  StreamContents stream = readStream(s.file());
  ASSERT_EQ(stream.records.size(), 6u);
  EXPECT_EQ(stream.records[4].kind, Free);
  EXPECT_EQ(stream.records[5], large[4]);
}

TEST(SweepFaults, FailedCutTurnsTheTailIntoFreeRecords) {
  FakeRun s = sweepOnFake({{FAKE_FILE, fileOf({A, F, B, C})}}, {},
                          [](FakePlatform& sys) { sys.failEvery(FileOp::Cut); });
  EXPECT_EQ(s.out, quietOutput(TOTALS_AFBC +
                               "** cutting the file failed at 00006C - error code:5 **\n"
                               "** cutting the file failed at 00006C - error code:5 **\n"
                               "** cutting the file failed at 00006C - error code:5 **\n"));
  expectKept(s.file(), {A, B, C});
}

TEST(SweepFaults, PassingFailuresOfTheCutAreTriedAgain) {
  FakeRun s = sweepOnFake({{FAKE_FILE, fileOf({A, F, B, C})}}, {},
                          [](FakePlatform& sys) { sys.failNth(FileOp::Cut, 1); });
  EXPECT_EQ(s.out, quietOutput(TOTALS_AFBC +
                               "** cutting the file failed at 00006C - error code:5 **\n"
                               "File compressed: 32 bytes saved\n"));
  EXPECT_EQ(s.file(), fileOf({A, B, C}));
}

// Without memory for the batch or any body the records still move, one by
// one through a small buffer piece by piece, and give back what they took;
// a key without a buffer says so even in quiet mode.
TEST(SweepFaults, RecordsMoveWithoutMemory) {
  const RecordSpec large{Base, Bytes(9000, 'L'), 7};
  const RecordSpec key{Key, textBytes("KEY"), 8};
  FakeRun s = sweepOnFake({{FAKE_FILE, fileOf({F, large, key, F})}}, {},
                          [](FakePlatform& sys) { sys.setHeapLimit(0); });
  EXPECT_EQ(s.out, quietOutput(" ** no memory available for key for id:0008**\n"
                               "Total Records: 4  Base: 1  Key: 1  Free: 2  Other: 0  Free Space: 40\n"
                               "File compressed: 64 bytes saved\n"));
  EXPECT_EQ(s.file(), fileOf({large, key}));
}

// The run on the fake checks that every block went back.
TEST(SweepFaults, BuffersAreReleasedRecordByRecord) {
  SwitchFlags flags;
  flags.quiet = false;
  flags.dumpBaseData = true;
  EXPECT_GE(sweepOnFake({{FAKE_FILE, fileOf({A, F, B, C})}}, flags).allocations, 4);
}

// Free space at the end alone: nothing moves and no journal is made, but
// the cut is made durable all the same, and a sync that fails is said.
TEST(SweepFaults, ACompactionThatOnlyCutsIsSynced) {
  const Bytes before = fileOf({A, B, F});
  FakeRun run = sweepOnFake({{FAKE_FILE, before}}, {}, [](FakePlatform& sys) { sys.logChanges(); });
  ASSERT_EQ(run.changes.size(), 2u);
  EXPECT_EQ(run.changes[0].op, FileOp::Cut);
  EXPECT_EQ(run.changes[1].op, FileOp::Sync);
  FakeRun failed = sweepOnFake({{FAKE_FILE, before}}, {},
                               [](FakePlatform& sys) { sys.failNthOf(FAKE_FILE, FileOp::Sync, 1); });
  EXPECT_EQ(failed.out,
            quietOutput("Total Records: 3  Base: 2  Key: 0  Free: 1  Other: 0  Free Space: 20\n"
                        "** syncing the file failed - error code:5 **\n"
                        "File compressed: 32 bytes saved\n"));
  EXPECT_EQ(failed.file(), fileOf({A, B}));
}

}  // namespace
}  // namespace fv::test
