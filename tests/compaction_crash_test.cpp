// A compaction crashed at every point its log of changes allows, by the
// process dying or the power going: the next run leaves exactly the bytes
// of one compaction that nothing stopped, and no journal behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/format/compaction_journal.h"
#include "common/format/record.h"
#include "tests/support/buffered_platform.h"
#include "tests/support/compaction_layouts.h"
#include "tests/support/crash_simulator.h"
#include "tests/support/fake_run.h"
#include "tests/support/sweep_again.h"

namespace fv::test {
namespace {

const std::string DB = FAKE_FILE;

// A compaction that nothing stops, with the log of its changes: the writes
// the file underneath got, through the file buffers when wrap gives them.
FakeRun compactLogged(const Files& before, const Wrap& wrap = {}) {
  FakeRun run = sweepOnFake(before, {}, [](FakePlatform& sys) { sys.logChanges(); }, DB, wrap);
  EXPECT_FALSE(run.has(journalPathFor(DB)));
  return run;
}

// Every state a crash of that compaction can leave gives, at the next run,
// the bytes of the uninterrupted one and no journal. Gives the states.
std::vector<CrashState> expectEveryCrashRecovers(const Files& before, const Bytes& compacted,
                                                 const Wrap& wrap, uint32_t seed) {
  FakeRun run = compactLogged(before, wrap);
  EXPECT_EQ(run.file(), compacted);
  std::vector<CrashState> states = crashStates(before, run.changes, seed);
  for (const CrashState& state : states) {
    NextRun next = sweepAgain(state.files, DB, wrap);
    EXPECT_EQ(next.file, compacted) << state.what << "\n" << next.out;
    EXPECT_FALSE(next.journalLeft) << state.what << "\n" << next.out;
    if (next.file != compacted || next.journalLeft) break;
  }
  return states;
}

class CompactionCrash : public ::testing::TestWithParam<Layout> {};

TEST_P(CompactionCrash, NextRunLeavesTheBytesOfAnUninterruptedCompaction) {
  const Bytes& before = GetParam().file;
  FakeRun clean = compactLogged({{DB, before}});
  ASSERT_NE(clean.file(), before) << "the layout gives compaction nothing to do";
  expectEveryCrashRecovers({{DB, before}}, clean.file(), {}, 2026);
}

// A real run writes through the file buffers, which hold small writes back
// and put them out before a sync, a cut or a write elsewhere: the disk sees
// the writes of the file underneath, and a crash leaves those. With blocks
// of four times the size, every batch waits in the buffers, so that each
// sync ahead of a checkpoint must put it out.
TEST_P(CompactionCrash, ThroughTheFileBuffersTooTheNextRunFinishesIt) {
  const Bytes& before = GetParam().file;
  FakeRun clean = compactLogged({{DB, before}});
  for (uint32_t block : {BufferedFile::BLOCK_SIZE, 4 * BufferedFile::BLOCK_SIZE}) {
    SCOPED_TRACE("blocks of " + std::to_string(block) + " bytes");
    expectEveryCrashRecovers({{DB, before}}, clean.file(), throughBuffers(block), 2027);
  }
}

// The run that finishes an interrupted compaction can itself be stopped
// dead: the run after it still leaves the same bytes.
TEST_P(CompactionCrash, ACrashWhileACompactionIsFinishedIsFinishedToo) {
  const Bytes& before = GetParam().file;
  FakeRun clean = compactLogged({{DB, before}});
  std::vector<CrashState> pending;
  for (const CrashState& state : crashStates({{DB, before}}, clean.changes, 2028))
    if (state.files.count(journalPathFor(DB)) && state.files.at(journalPathFor(DB)).size() > 0)
      pending.push_back(state);
  // A few of them, spread over the compaction, keep the test quick.
  constexpr size_t SAMPLES = 4;
  for (size_t i = 0; i < SAMPLES && !pending.empty(); ++i) {
    const CrashState& first = pending[i * (pending.size() - 1) / std::max<size_t>(SAMPLES - 1, 1)];
    SCOPED_TRACE(first.what);
    expectEveryCrashRecovers(first.files, clean.file(), {}, 2029 + static_cast<uint32_t>(i));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompactionCrash, ::testing::ValuesIn(compactionLayouts()), layoutName);

// The journal is what makes the states above recoverable: without syncs
// ahead of the moves, a crash could lose records, and the simulator must
// be able to show it.
TEST(CompactionCrash, SimulatorFindsTheLossWhenTheJournalIsDropped) {
  Bytes before = compactionLayouts()[3].file;
  FakeRun clean = compactLogged({{DB, before}});
  std::vector<FileChange> withoutJournal;
  for (const FileChange& c : clean.changes)
    if (c.path == DB) withoutJournal.push_back(c);
  int lost = 0;
  for (const CrashState& state : crashStates({{DB, before}}, withoutJournal, 7))
    if (sweepAgain(state.files, DB).file != clean.file()) ++lost;
  EXPECT_GT(lost, 0);
}

}  // namespace
}  // namespace fv::test
