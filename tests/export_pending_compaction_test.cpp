// A compaction stopped dead leaves its records half moved, with a journal
// beside them. The exporter reads such a file as the finished compaction
// will hold it, whenever the stop came, and changes neither file; a
// journal that is not the file's own stops the export of that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/format/compaction_journal.h"
#include "export/export_command.h"
#include "export/messages.h"
#include "tests/support/compaction_layouts.h"
#include "tests/support/crash_simulator.h"
#include "tests/support/fake_run.h"

namespace fv::test {
namespace {

const std::string DB = FAKE_FILE;
constexpr size_t SAMPLED_STATES = 24;

struct Exported {
  int status = 0;
  std::string records;  // the JSON lines, without the places that compaction changes
  std::string err;
  Files after;
};

Exported exportOnFake(const Files& files, const Setup& setup = {}) {
  FakePlatform sys;
  for (const auto& [path, bytes] : files) sys.addFile(path, bytes);
  if (setup) setup(sys);
  const char* argv[] = {"fvexport", DB.c_str(), "-i", "keys"};
  ExportEnd end = runExport(sys, 4, argv);
  static const std::regex places(R"re("ordinal":\d+,"offset":\d+,)re");
  return {end.status, std::regex_replace(sys.out(), places, ""), sys.err(), sys.snapshot()};
}

bool holdsACheckpoint(const Files& files) {
  auto journal = files.find(journalPathFor(DB));
  if (journal == files.end()) return false;
  FakePlatform sys;
  sys.addFile(journal->first, journal->second);
  OpenError error = OpenError::None;
  std::unique_ptr<File> file = sys.openFile(journal->first, OpenMode::ReadOnly, error);
  Checkpoint checkpoint;
  return readNewestCheckpoint(*file, checkpoint) == JournalContents::Checkpoint;
}

// A damaged end is said whether it was cut off yet or not: the status is
// not compared, only that the file was exported.
TEST(ExportPendingCompaction, EveryStopGivesTheRecordsOfTheFinishedCompaction) {
  int pending = 0;
  for (const Layout& layout : compactionLayouts()) {
    SCOPED_TRACE(layout.name);
    FakeRun clean = sweepOnFake({{DB, layout.file}}, {}, [](FakePlatform& sys) { sys.logChanges(); });
    Exported expected = exportOnFake({{DB, clean.file()}});
    ASSERT_NE(expected.status, EXIT_FAILED) << expected.err;
    std::vector<CrashState> states = crashStates({{DB, layout.file}}, clean.changes, 2030);
    // States spread over the whole run keep the test quick.
    size_t step = std::max<size_t>(1, states.size() / SAMPLED_STATES);
    for (size_t i = 0; i < states.size(); i += step) {
      const CrashState& state = states[i];
      Exported got = exportOnFake(state.files);
      EXPECT_EQ(got.records, expected.records) << state.what;
      EXPECT_NE(got.status, EXIT_FAILED) << state.what << "\n" << got.err;
      EXPECT_EQ(got.after, state.files) << state.what;
      if (!holdsACheckpoint(state.files)) continue;
      ++pending;
      EXPECT_NE(got.err.find("an unfinished compaction: read through its journal"), std::string::npos)
          << state.what << "\n" << got.err;
    }
  }
  EXPECT_GT(pending, 0);
}

// The journal of one file beside another of the same length, whose header
// record differs: nothing is exported from it.
TEST(ExportPendingCompaction, AJournalOfAnotherFileStopsTheExport) {
  Bytes before = compactionLayouts()[3].file;
  FakeRun clean = sweepOnFake({{DB, before}}, {}, [](FakePlatform& sys) { sys.logChanges(); });
  for (const CrashState& state : crashStates({{DB, before}}, clean.changes, 2031)) {
    if (!holdsACheckpoint(state.files)) continue;
    Files other = state.files;
    Bytes& database = other[DB];
    database[FIRST_RECORD_OFFSET - 1] ^= 0x5A;
    Exported got = exportOnFake(other);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.records, "");
    EXPECT_NE(got.err.find("does not belong to it (fvsweep leaves both alone too)"),
              std::string::npos)
        << got.err;
    EXPECT_EQ(got.after, other);
    return;
  }
  FAIL() << "no crash left a checkpoint";
}

// A journal that cannot be read is never half believed: each of its reads
// failing in turn stops the export of the file, or, once the view is made,
// ends it as a failed read of the file does, behind the records of the
// finished compaction read so far.
TEST(ExportPendingCompaction, AFailedReadOfTheJournalNeverGivesOtherRecords) {
  Bytes before = compactionLayouts()[3].file;
  FakeRun clean = sweepOnFake({{DB, before}}, {}, [](FakePlatform& sys) { sys.logChanges(); });
  std::string expected = exportOnFake({{DB, clean.file()}}).records;
  for (const CrashState& state : crashStates({{DB, before}}, clean.changes, 2032)) {
    if (!holdsACheckpoint(state.files)) continue;
    for (long n = 1; n <= 12; ++n) {
      Exported got = exportOnFake(state.files, [n](FakePlatform& sys) {
        sys.failNthOf(journalPathFor(DB), FileOp::Read, n);
      });
      if (got.status == EXIT_FAILED)
        EXPECT_EQ(got.records, "") << n << "\n" << got.err;
      else if (got.status == EXIT_DAMAGED)
        EXPECT_TRUE(expected.starts_with(got.records) &&
                    got.err.find(" failed: error ") != std::string::npos)
            << n << "\n" << got.err;
      else
        EXPECT_EQ(got.records, expected) << n << "\n" << got.err;
    }
    return;
  }
  FAIL() << "no crash left a checkpoint";
}

}  // namespace
}  // namespace fv::test
