// A compaction crashed at every point its log of changes allows, by the
// process dying or the power going: the next run leaves exactly the bytes
// of one compaction that nothing stopped, and no journal behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/format/bytes.h"
#include "common/format/compaction_journal.h"
#include "common/format/record.h"
#include "tests/support/buffered_platform.h"
#include "tests/support/compaction_layouts.h"
#include "tests/support/crash_simulator.h"
#include "tests/support/fake_run.h"
#include "tests/support/open_file.h"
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

// A checkpoint as the log shows it: its head, written behind its saved
// bytes into its slot of the journal.
struct LoggedCheckpoint {
  uint32_t writePosition = 0;
  uint32_t bound = 0;  // read position and saved bytes
  uint32_t readPosition = 0;
  uint32_t writtenUnder = 0;  // how far the database writes behind it reached
};

std::vector<LoggedCheckpoint> loggedCheckpoints(const std::vector<FileChange>& changes) {
  std::vector<LoggedCheckpoint> all;
  for (const FileChange& c : changes) {
    bool head = c.path == journalPathFor(DB) && c.op == FileOp::Write &&
                c.bytes.size() == CHECKPOINT_HEAD_SIZE;
    if (head) {
      uint32_t read = getU32(c.bytes, CP_READ_POSITION);
      all.push_back({getU32(c.bytes, CP_WRITE_POSITION), read + getU32(c.bytes, CP_SAVED_LENGTH),
                     read, 0});
    } else if (c.path == DB && c.op == FileOp::Write && !all.empty()) {
      all.back().writtenUnder = std::max(all.back().writtenUnder,
                                         static_cast<uint32_t>(c.offset + c.bytes.size()));
    }
  }
  return all;
}

// An epoch lasts as long as its bound allows: the next checkpoint is taken
// where the last one's writes stop, for a record that would end behind its
// bound, at that record's old place. Records that fit are not held back
// because the batch they were read with does not fit whole.
TEST(CompactionCrash, EachEpochEndsAtTheFirstRecordItsBoundDoesNotCover) {
  int epochs = 0;
  for (const Layout& layout : compactionLayouts()) {
    SCOPED_TRACE(layout.name);
    FakeRun clean = compactLogged({{DB, layout.file}});
    std::vector<LoggedCheckpoint> checkpoints = loggedCheckpoints(clean.changes);
    for (size_t k = 1; k < checkpoints.size(); ++k) {
      const LoggedCheckpoint& next = checkpoints[k];
      if (next.readPosition >= layout.file.size()) continue;  // the end: nothing left to move
      const LoggedCheckpoint& last = checkpoints[k - 1];
      uint32_t size = RECORD_HEADER_SIZE + getU16(layout.file, next.readPosition + RH_LENGTH);
      EXPECT_EQ(next.writePosition, last.writtenUnder) << "checkpoint " << k;
      EXPECT_GT(next.writePosition + size, last.bound) << "checkpoint " << k;
      ++epochs;
    }
  }
  EXPECT_GE(epochs, 3);
}

// The newest whole checkpoint of the journal a crash left, if any.
bool newestCheckpoint(const CrashState& state, Checkpoint& checkpoint) {
  auto journal = state.files.find(journalPathFor(DB));
  if (journal == state.files.end()) return false;
  FakePlatform sys;
  sys.addFile("JOURNAL", journal->second);
  std::unique_ptr<File> file = openFile(sys, "JOURNAL", OpenMode::ReadOnly);
  return file && readNewestCheckpoint(*file, checkpoint) == JournalContents::Checkpoint;
}

// A run that finishes a compaction first puts the checkpoint's saved bytes
// back, and the file buffers hold most of them back. When they reach past
// the block read ahead, the first read there that the block does not hold
// (the last run, which runs past the block's end) goes to the file beneath
// and puts them out first. A crash at any write of the run that finishes
// the compaction, that one among them, leaves the bytes of a compaction
// that nothing stopped.
TEST(CompactionCrash, ACrashAfterSavedBytesWerePutBackAcrossTheBlockEndLosesNothing) {
  const std::vector<Layout> layouts = compactionLayouts();
  auto layout = std::find_if(layouts.begin(), layouts.end(), [](const Layout& l) {
    return std::string(l.name) == "LastRunAcrossTheBlockEnd";
  });
  ASSERT_NE(layout, layouts.end());
  const Files before{{DB, layout->file}};
  FakeRun clean = compactLogged(before, throughBuffers());
  constexpr uint32_t BLOCK = BufferedFile::BLOCK_SIZE;
  std::vector<CrashState> acrossTheBlockEnd;
  for (const CrashState& state : crashStates(before, clean.changes, 2030)) {
    Checkpoint c;
    if (newestCheckpoint(state, c) && c.readPosition < BLOCK && c.readPosition + c.savedLength > BLOCK)
      acrossTheBlockEnd.push_back(state);
  }
  ASSERT_GE(acrossTheBlockEnd.size(), 2u);
  for (auto state = acrossTheBlockEnd.end() - 2; state != acrossTheBlockEnd.end(); ++state) {
    SCOPED_TRACE(state->what);
    expectEveryCrashRecovers(state->files, clean.file(), throughBuffers(), 2031);
  }
}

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
