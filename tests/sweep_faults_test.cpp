// The cleaner against a file system that fails: whatever operation fails,
// no record is lost, the file stays a record stream and the failure is said.
#include <gtest/gtest.h>

#include "common/record.h"
#include "sweep/sweep_file.h"
#include "tests/fake_platform.h"
#include "tests/fixture_writer.h"
#include "tests/stream_contents.h"

namespace fv::test {
namespace {

const RecordSpec A{Base, textBytes("alpha record"), 1};
const RecordSpec F{Free, Bytes(20, 0xEE), 2};
const RecordSpec B{Base, textBytes("bravo"), 3};
const RecordSpec C{Base, textBytes("charlie"), 4};

Bytes fileOf(std::initializer_list<RecordSpec> records) {
  FixtureWriter w(100, "FAULTS");
  for (const RecordSpec& r : records) w.record(r);
  return w.bytes();
}

struct Sweep {
  FakePlatform sys;
  SwitchFlags flags;

  explicit Sweep(const Bytes& file) { sys.addFile("DATA.FVD", file); }
  std::string run() {
    MatchInfo match;
    match.name = match.path = "DATA.FVD";
    sweepFile(sys, flags, match);
    return sys.out();
  }
  const Bytes& file() { return sys.file("DATA.FVD"); }
};

void expectKept(const Bytes& file, const std::vector<RecordSpec>& kept) {
  StreamContents stream = readStream(file);
  EXPECT_TRUE(stream.endsCleanly);
  EXPECT_EQ(nonFreeRecords(file), kept);
}

TEST(SweepFaults, FailedWriteStopsCompactionAndKeepsEveryRecord) {
  for (uint32_t shortBytes : {0u, 5u}) {
    Sweep s(fileOf({A, F, B, C}));
    s.sys.setShortWriteBytes(shortBytes);
    s.sys.failNthOf("DATA.FVD", FileOp::Write, 1);  // B and C, which move together at the end
    std::string out = s.run();
    EXPECT_NE(out.find("Total Records: 4  Base: 3  Key: 0  Free: 1  Other: 0  Free Space: 20\n"
                       "** write failed at 000048 - error code:5; compaction stopped **\n"
                       "** File not compressed: compaction stopped at 000068 **\n"),
              std::string::npos) << out;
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
  Sweep s(before);
  s.sys.setShortWriteBytes(30);  // past the 16 bytes of the gap
  s.sys.failNthOf("DATA.FVD", FileOp::Write, 1);
  std::string out = s.run();
  EXPECT_NE(out.find("** write failed at 000030"), std::string::npos) << out;
  EXPECT_EQ(s.file().size(), before.size());
  expectKept(s.file(), {big});
}

// A and B move in one batch; the write comes up short after reaching over
// A's old place and the kind 9 record between them. A and B go back from
// memory, and the damaged record, left out anyway, becomes a Free record.
TEST(SweepFaults, ShortBatchWritePutsBackEveryRunItReached) {
  const RecordSpec smallFree{Free, Bytes(4, 0), 5};
  const RecordSpec dropped{9, Bytes(8, 9), 6};
  Sweep s(fileOf({smallFree, A, dropped, B, C}));
  s.sys.setShortWriteBytes(60);  // from 000030 over A at 000040 and the record at 000058
  s.sys.failNthOf("DATA.FVD", FileOp::Write, 1);
  std::string out = s.run();
  EXPECT_NE(out.find("** write failed at 000030 - error code:5; compaction stopped **\n"
                     "** File not compressed: compaction stopped at 000040 **\n"),
            std::string::npos) << out;
  EXPECT_EQ(s.file().size(), fileOf({smallFree, A, dropped, B, C}).size());
  expectKept(s.file(), {A, B, C});
  StreamContents stream = readStream(s.file());
  ASSERT_EQ(stream.records.size(), 5u);
  EXPECT_EQ(stream.records[0].kind, Free);
  EXPECT_EQ(stream.records[2].kind, Free);
  EXPECT_EQ(stream.records[2].body.size(), 8u);
}

TEST(SweepFaults, FailedHeaderReadKeepsTheRestOfTheFile) {
  Sweep s(fileOf({A, F, B, C}));
  s.sys.failNth(FileOp::Read, 6);  // C's header
  std::string out = s.run();
  EXPECT_NE(out.find("** WARNING: -1 bytes not read **\n"
                     "Total Records: 3  Base: 2  Key: 0  Free: 1  Other: 0  Free Space: 20\n"
                     "** File not compressed: compaction stopped at 000079 **\n"),
            std::string::npos) << out;
  EXPECT_EQ(s.file().size(), fileOf({A, F, B, C}).size());
  expectKept(s.file(), {A, B, C});
  // B moved down, the gap behind it became free space.
  EXPECT_EQ(readStream(s.file()).records[1], B);
}

TEST(SweepFaults, FailedRunReadLeavesTheRecordsInPlace) {
  Sweep s(fileOf({A, F, B, C}));
  s.sys.failNth(FileOp::Read, 7);  // B and C, read again to be moved together
  std::string out = s.run();
  EXPECT_NE(out.find("** read failed at 000068 - error code:5; compaction stopped **\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("Total Records: 4  Base: 3  Key: 0  Free: 1  Other: 0  Free Space: 20\n"),
            std::string::npos);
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
  FixtureWriter w(100, "FAULTS");
  w.record(F);
  for (const RecordSpec& r : large) w.record(r);
  FixtureWriter compacted(100, "FAULTS");
  for (const RecordSpec& r : large) compacted.record(r);

  Sweep clean(w.bytes());
  clean.run();
  EXPECT_EQ(clean.file(), compacted.bytes());

  Sweep s(w.bytes());
  s.sys.failNthOf("DATA.FVD", FileOp::Write, 2);
  std::string out = s.run();
  EXPECT_NE(out.find("** write failed at 03A9E0 - error code:5; compaction stopped **\n"),
            std::string::npos) << out;
  expectKept(s.file(), large);
  StreamContents stream = readStream(s.file());
  ASSERT_EQ(stream.records.size(), 6u);
  EXPECT_EQ(stream.records[4].kind, Free);
  EXPECT_EQ(stream.records[5], large[4]);
}

TEST(SweepFaults, FailedCutTurnsTheTailIntoFreeRecords) {
  Sweep s(fileOf({A, F, B, C}));
  s.sys.failEvery(FileOp::Cut);
  std::string out = s.run();
  EXPECT_NE(out.find("** cutting the file failed at 00006C - error code:5 **\n"
                     "** cutting the file failed at 00006C - error code:5 **\n"
                     "** cutting the file failed at 00006C - error code:5 **\n"),
            std::string::npos) << out;
  EXPECT_EQ(out.find("File compressed"), std::string::npos);
  expectKept(s.file(), {A, B, C});
}

TEST(SweepFaults, PassingFailuresOfTheCutAreTriedAgain) {
  Sweep s(fileOf({A, F, B, C}));
  s.sys.failNth(FileOp::Cut, 1);
  std::string out = s.run();
  EXPECT_NE(out.find("** cutting the file failed at 00006C - error code:5 **\n"
                     "File compressed: 32 bytes saved\n"),
            std::string::npos) << out;
  EXPECT_EQ(s.file(), fileOf({A, B, C}));
}

// Without memory for the batch or any body the records still move, one by
// one through a small buffer piece by piece; a key without a buffer says so
// even in quiet mode.
TEST(SweepFaults, RecordsMoveWithoutMemory) {
  const RecordSpec large{Base, Bytes(9000, 'L'), 7};
  const RecordSpec key{Key, textBytes("KEY"), 8};
  Sweep s(fileOf({F, large, key, F}));
  s.sys.setHeapLimit(0);
  std::string out = s.run();
  EXPECT_NE(out.find(" ** no memory available for key for id:0008**\n"), std::string::npos) << out;
  EXPECT_NE(out.find("File compressed: 64 bytes saved\n"), std::string::npos) << out;
  EXPECT_EQ(s.file(), fileOf({large, key}));
  EXPECT_EQ(s.sys.liveBlocks(), 0u);
}

TEST(SweepFaults, BuffersAreReleasedRecordByRecord) {
  Sweep s(fileOf({A, F, B, C}));
  s.flags.quiet = false;
  s.flags.dumpBaseData = true;
  s.run();
  EXPECT_EQ(s.sys.liveBlocks(), 0u);
  EXPECT_GE(s.sys.allocationCount(), 4);
}

}  // namespace
}  // namespace fv::test
