// Every file operation of a compaction made to fail in turn, alone and two
// in a row: no record that compaction keeps is ever lost. The file stays a
// record stream, or the journal beside it stays for the next run; either
// way the next run leaves the bytes of a compaction that nothing failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/record.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/stream_contents.h"
#include "tests/support/sweep_again.h"
#include "tests/support/sweep_cases.h"

namespace fv::test {
namespace {

// The cleaner's cases, a few of larger records, and small runs that a
// write put down short reaches over.
std::vector<Bytes> fixtures() {
  Bytes big(3000, 'B');
  std::vector<Bytes> files{
      FixtureWriter(FreeForm).record(Base, textBytes("a"), 1).record(Free, Bytes(20, 0), 2)
          .record(Base, textBytes("bravo"), 3).record(Key, textBytes("B"), 3).bytes(),
      FixtureWriter(FreeForm).record(Free, Bytes(4, 0)).record(Base, big, 4).record(9, Bytes(7, 9))
          .record(Key, textBytes("KEY"), 5).record(Free, {}).record(-1, Bytes(2, 1)).bytes(),
      FixtureWriter(FreeForm).record(Free, Bytes(4, 0)).record(Base, textBytes("a"), 1).record(9, Bytes(8, 9))
          .record(Base, textBytes("b"), 2).record(Free, {}).record(Key, textBytes("B"), 2).bytes(),
      FixtureWriter(NameAndAddress).record(Base, {3, 1, 0, 'A', 'n', 'n', 0}, 1)
          .record(Free, Bytes(70000 % 65536, 0)).record(Template, Bytes(80, 0), 2)
          .record(Base, {}, 3).bytes(),
  };
  for (const SweepCase& c : sweepCases()) files.push_back(c.before);
  return files;
}

// `o` is the run with faults; `compacted`, what the run without them left.
void checkNothingLost(const Bytes& before, const Bytes& compacted, const FakeRun& o) {
  // A file whose end or header record cannot be read is refused, and left alone.
  if (o.out == "F.FVD is not a Folvex file\n" ||
      o.out.starts_with("** finding the end of F.FVD failed - error code:")) {
    EXPECT_EQ(o.file(), before);
    return;
  }
  EXPECT_NE(o.out.find("Total Records: "), std::string::npos);
  EXPECT_NE(o.out.find("** "), std::string::npos) << o.out;
  if (!o.has(".F.FVD.fvj")) {
    // A damaged end stays where compaction stopped before it.
    if (readStream(before).endsCleanly) {
      EXPECT_TRUE(readStream(o.file()).endsCleanly) << o.out;
    }
    EXPECT_EQ(keptRecords(o.file()), keptRecords(before)) << o.out;
  }
  NextRun next = sweepAgain(o.files, FAKE_FILE);
  EXPECT_EQ(next.file, compacted) << o.out << next.out;
  EXPECT_FALSE(next.journalLeft);
}

TEST(SweepFaultInjection, EverySingleAndDoubleFault) {
  long runs = 0;
  for (const Bytes& before : fixtures()) {
    for (const SwitchFlags& flags : {SwitchFlags{}, listingBodies()}) {
      const FakeRun clean = sweepOnFake({{FAKE_FILE, before}}, flags);
      runs += forEverySingleAndDoubleFault(clean.operations, {0, 7, 34}, [&](const Faults& faults) {
        checkNothingLost(before, clean.file(), sweepOnFake({{FAKE_FILE, before}}, flags, faults));
      });
    }
  }
  EXPECT_GT(runs, 100);
  RecordProperty("faults_injected", static_cast<int>(runs));
}

}  // namespace
}  // namespace fv::test
