// The built fvsweep as a real process on a medium database, stopped at
// every kind of moment: a reader of its listing that goes away, the stop
// signals, kill -9, and a second run on the same file. No record is ever
// lost: the file either is what one uninterrupted compaction leaves, or the
// next plain run makes it so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/format/record.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/last_line.h"
#include "tests/support/run_tool.h"
#include "tests/support/stream_contents.h"

namespace fv::test {
namespace {

using Clock = std::chrono::steady_clock;
using Output = RunningTool::Output;

// About 18 MB with a free record every ten records: a compaction long
// enough to be stopped in the middle, short enough to be run many times.
constexpr long MEDIUM_RECORD_COUNT = 100000;
constexpr const char* JOURNAL = ".DATA.FVD.fvj";
constexpr std::string_view IN_USE = "DATA.FVD is in use by another program; left alone\n";
constexpr std::string_view INTERRUPTED = "** Interrupted: DATA.FVD ";
const std::filesystem::file_time_type LONG_AGO =
    std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);

// The medium database, the bytes that one uninterrupted compaction leaves
// of it, and how long that run took.
struct Medium {
  Bytes before;
  Bytes after;
  Clock::duration runTime{};
};

const Medium& medium() {
  static const Medium made = [] {
    Medium m;
    TempFolder folder;
    writeMixedDatabase((folder.path() / "DATA.FVD").string(), UserDefinedTemplate, MEDIUM_RECORD_COUNT);
    m.before = folder.read("DATA.FVD");
    Clock::time_point start = Clock::now();
    RunningTool run(FVSWEEP_PATH, {"DATA.FVD"}, folder.path(), Output::File);
    run.wait();
    m.runTime = Clock::now() - start;
    m.after = folder.read("DATA.FVD");
    return m;
  }();
  return made;
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// Whether the tool's signals, pipes and locks are this machine's: a tool
// run through wine handles none of them as a POSIX program does.
bool toolsRunNatively() { return std::string_view(FV_TOOL_RUNNER).empty(); }

class Interruption : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolsRunNatively())
      GTEST_SKIP() << "the tools run through \"" FV_TOOL_RUNNER "\", whose signals and locks differ";
  }

  // The medium database, last changed long ago: a write shows at once.
  void fresh() {
    folder_.write("DATA.FVD", medium().before);
    std::filesystem::last_write_time(database(), LONG_AGO);
    untouched_ = std::filesystem::last_write_time(database());
  }
  std::filesystem::path database() const { return folder_.path() / "DATA.FVD"; }
  bool journalExists() const { return std::filesystem::exists(folder_.path() / JOURNAL); }

  RunningTool start(const std::vector<std::string>& args, Output output = Output::File) {
    return RunningTool(FVSWEEP_PATH, args, folder_.path(), output);
  }

  // Until the run has written to the file, or ended.
  void awaitFirstWrite(RunningTool& run) const {
    while (std::filesystem::last_write_time(database()) == untouched_ && run.running())
      std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  // The file is what one uninterrupted compaction leaves, and nothing is
  // left beside it.
  void expectCompacted(const std::string& when) {
    EXPECT_TRUE(folder_.read("DATA.FVD") == medium().after) << when;
    EXPECT_EQ(entriesOf(folder_.path()), std::vector<std::string>{"DATA.FVD"}) << when;
  }

  // A plain run finishes what an interrupted one left.
  void expectNextRunFinishes(const std::string& when) {
    ToolRun next = runTool(FVSWEEP_PATH, {"DATA.FVD"}, folder_.path());
    EXPECT_EQ(next.status, 0) << when;
    EXPECT_EQ(next.err, "") << when;
    expectCompacted(when);
  }

  // kill -9 at a moment from the start to as long after as an
  // uninterrupted run takes; a run that ended first ended well.
  void killSomeTimeIn(RunningTool& run, std::mt19937& rng, const std::string& when) {
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(medium().runTime);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (span.count() + 1)));
    run.sendSignal(SIGKILL);
    ToolEnd end = run.wait();
    EXPECT_EQ(end.err, "") << when;
    EXPECT_TRUE(end.signal == SIGKILL || end.exitStatus == 0)
        << when << ": signal " << end.signal << ", status " << end.exitStatus;
  }

  TempFolder folder_;
  // The file's stamp as fresh() left it, as precise as its file system.
  std::filesystem::file_time_type untouched_;
};

// What the other tests compare with is one compaction: every record that
// stays, in order, and nothing else.
TEST_F(Interruption, TheUninterruptedRunKeepsEveryRecordThatStays) {
  StreamContents after = readStream(medium().after);
  EXPECT_TRUE(after.endsCleanly);
  EXPECT_TRUE(after.records == keptRecords(medium().before));
  EXPECT_LT(medium().after.size(), medium().before.size());
}

// `fvsweep DATA.FVD -s | head`: the reader goes away at the start of the
// listing, or in the middle of the compaction.
TEST_F(Interruption, AListingThatNobodyReadsAnyMoreCostsNoRecord) {
  for (int lines : {3, 30000}) {
    std::string when = "reader gone after " + std::to_string(lines) + " lines";
    fresh();
    RunningTool run = start({"DATA.FVD", "-s"}, Output::Pipe);
    std::string read = run.readLinesThenClose(lines);
    ToolEnd end = run.wait();
    EXPECT_EQ(std::count(read.begin(), read.end(), '\n'), lines) << when;
    EXPECT_TRUE(read.starts_with("Reading....\n \nProcessing Folvex file:DATA.FVD  Name:LARGE DATABASE\n"))
        << when;
    EXPECT_EQ(end.signal, 0) << when;
    EXPECT_EQ(end.exitStatus, 0) << when;
    EXPECT_EQ(end.err, "") << when;
    expectCompacted(when);
  }
}

// The line that ends a stopped run says what state the file is in: each
// state is checked as the line says it, then the next run finishes.
TEST_F(Interruption, AStopSignalLeavesASoundFileThatTheNextRunFinishes) {
  std::mt19937 rng(20260511);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    std::string when = std::string("signal ") + strsignal(sig);
    fresh();
    RunningTool run = start({"DATA.FVD"});
    awaitFirstWrite(run);
    auto half = std::chrono::duration_cast<std::chrono::microseconds>(medium().runTime) / 2;
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (half.count() + 1)));
    run.sendSignal(sig);
    ToolEnd end = run.wait();
    EXPECT_EQ(end.err, "") << when;
    if (end.signal == 0) {
      // It ended before the signal came.
      EXPECT_EQ(end.exitStatus, 0) << when;
      expectCompacted(when);
      continue;
    }
    EXPECT_EQ(end.signal, sig) << when;
    std::string said = lastLine(end.out);
    ASSERT_TRUE(said.starts_with(INTERRUPTED)) << when << ": " << end.out;
    std::string state = said.substr(INTERRUPTED.size());
    if (state == "finished; no further files swept **\n") {
      expectCompacted(when);
      continue;
    }
    if (state == "left as it was **\n") {
      EXPECT_TRUE(folder_.read("DATA.FVD") == medium().before) << when;
      EXPECT_FALSE(journalExists()) << when;
    } else if (state.starts_with("partly compressed, every record kept;")) {
      Bytes file = folder_.read("DATA.FVD");
      EXPECT_TRUE(readStream(file).endsCleanly) << when;
      EXPECT_TRUE(keptRecords(file) == readStream(medium().after).records) << when;
      EXPECT_FALSE(journalExists()) << when;
    } else {
      EXPECT_TRUE(state.starts_with("not finished;")) << when << ": " << said;
      EXPECT_TRUE(journalExists()) << when;
    }
    expectNextRunFinishes(when);
  }
}

// A reader that is only slow: the stop comes while the listing waits for
// room in the pipe, and the reader still gets every line, the last one
// saying that the run was stopped.
TEST_F(Interruption, ASlowReaderStillGetsTheLineThatSaysTheRunWasStopped) {
  fresh();
  RunningTool run = start({"DATA.FVD", "-s"}, Output::Pipe);
  // Long enough for the listing to fill the pipe and wait there.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.sendSignal(SIGTERM);
  ToolEnd end = run.wait();
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_TRUE(end.out.starts_with("Reading....\n")) << end.out.substr(0, 200);
  EXPECT_TRUE(lastLine(end.out).starts_with(INTERRUPTED)) << lastLine(end.out);
  expectNextRunFinishes("after a stop with a slow reader");
}

// kill -9 at moments spread over the run, and in some rounds once more
// while the next run finishes the job.
TEST_F(Interruption, AKilledCompactionIsFinishedByTheNextRun) {
  constexpr int ROUNDS = 8;
  std::mt19937 rng(0xC0FFEE);
  for (int round = 0; round < ROUNDS; ++round) {
    std::string when = "round " + std::to_string(round);
    fresh();
    RunningTool first = start({"DATA.FVD"});
    killSomeTimeIn(first, rng, when);
    if (round % 2 == 1 && journalExists()) {
      RunningTool resumed = start({"DATA.FVD"});
      killSomeTimeIn(resumed, rng, when + ", the run that finishes it");
    }
    expectNextRunFinishes(when);
  }
}

// Exported between a kill -9 and the run that finishes the job, the file
// gives the records the finished compaction holds, and the export changes
// neither the file nor its journal.
// JSON Lines without each record's "ordinal" and "offset", which a
// compaction changes. (A regular expression takes minutes over this much
// output in a build without optimisation.)
std::string withoutPlaces(const std::string& lines) {
  static constexpr std::string_view ORDINAL = "\"ordinal\":";
  static constexpr std::string_view OFFSET = "\"offset\":";
  std::string kept;
  kept.reserve(lines.size());
  size_t from = 0;
  for (size_t at; (at = lines.find(ORDINAL, from)) != std::string::npos;) {
    size_t offset = lines.find(',', at) + 1;
    EXPECT_EQ(lines.compare(offset, OFFSET.size(), OFFSET), 0) << lines.substr(at, 40);
    kept.append(lines, from, at - from);
    from = lines.find(',', offset) + 1;
  }
  kept.append(lines, from);
  return kept;
}

TEST_F(Interruption, AKilledCompactionIsExportedAsTheNextRunWillLeaveIt) {
  auto exported = [&](const TempFolder& folder) {
    ToolRun run = runTool(FVEXPORT_PATH, {"DATA.FVD", "-i", "keys"}, folder.path());
    EXPECT_NE(run.status, 2) << run.err;
    return std::make_pair(withoutPlaces(run.out), run.err);
  };
  TempFolder finished;
  finished.write("DATA.FVD", medium().after);
  std::string expected = exported(finished).first;
  std::mt19937 rng(0xE4907);
  int pending = 0;
  for (int round = 0; round < 3; ++round) {
    std::string when = "round " + std::to_string(round);
    fresh();
    RunningTool first = start({"DATA.FVD"});
    awaitFirstWrite(first);
    // Soon after the first write, while the records are half moved.
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(medium().runTime);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % (span.count() / 8 + 1)));
    first.sendSignal(SIGKILL);
    first.wait();
    if (!journalExists()) continue;
    ++pending;
    Bytes database = folder_.read("DATA.FVD");
    Bytes journal = folder_.read(JOURNAL);
    auto [records, err] = exported(folder_);
    EXPECT_TRUE(records == expected) << when;
    EXPECT_NE(err.find("an unfinished compaction"), std::string::npos) << when << "\n" << err;
    EXPECT_TRUE(folder_.read("DATA.FVD") == database) << when;
    EXPECT_TRUE(folder_.read(JOURNAL) == journal) << when;
    expectNextRunFinishes(when);
  }
  if (pending == 0) GTEST_SKIP() << "every run ended before it was killed";
}

// A lock taken by this process plays the other program: a compaction is
// refused by any lock, a listing by a write lock only.
TEST(HeldFile, AFileHeldByAnotherProgramIsLeftAlone) {
  if (!toolsRunNatively()) GTEST_SKIP() << "the tools run through \"" FV_TOOL_RUNNER "\"";
  TempFolder folder;
  const Bytes before = FixtureWriter(NameAndAddress, "FRIENDS")
                           .record(Free, Bytes(40, 0), 1)
                           .record(Base, concat({fieldValue(1, "Ann"), Bytes{0}}), 2)
                           .record(Key, textBytes("ANN"), 2)
                           .bytes();
  const std::string mendInUse = "\"DATA.FVD\" is in use by another program; left alone.\n";
  struct {
    short lock;
    std::string program;
    std::vector<std::string> args;
    std::string out;  // empty: the run goes on as without the lock
  } cases[] = {
      {F_WRLCK, FVSWEEP_PATH, {"DATA.FVD"}, std::string(IN_USE)},
      {F_WRLCK, FVSWEEP_PATH, {"DATA.FVD", "-c", "-s"}, std::string(IN_USE)},
      {F_RDLCK, FVSWEEP_PATH, {"DATA.FVD"}, std::string(IN_USE)},
      {F_RDLCK, FVSWEEP_PATH, {"DATA.FVD", "-c", "-s"}, ""},
#ifdef FVMEND_PATH
      {F_WRLCK, FVMEND_PATH, {"DATA.FVD"}, mendInUse},
      {F_RDLCK, FVMEND_PATH, {"DATA.FVD"}, mendInUse},
#endif
  };
  for (const auto& c : cases) {
    std::string when = std::filesystem::path(c.program).filename().string();
    for (const std::string& arg : c.args) when += " " + arg;
    when += c.lock == F_WRLCK ? " under a write lock" : " under a read lock";
    folder.write("DATA.FVD", before);
    int fd = ::open((folder.path() / "DATA.FVD").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = c.lock;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0) << when;
    ToolRun held = runTool(c.program, c.args, folder.path());
    ::close(fd);  // the lock goes with it; the file is read only after that
    EXPECT_EQ(held.status, 0) << when;
    EXPECT_EQ(held.err, "") << when;
    if (c.out.empty()) {
      ToolRun unheld = runTool(c.program, c.args, folder.path());
      EXPECT_EQ(held.out, unheld.out) << when;
    } else {
      EXPECT_EQ(held.out, c.out) << when;
      EXPECT_TRUE(folder.read("DATA.FVD") == before) << when;
    }
  }
}

// The first run is held still while it compacts the file, begun but not
// yet cut: the second meets it for certain, and the first then finishes
// undisturbed.
TEST_F(Interruption, ASecondRunLeavesAFileThatTheFirstIsCompactingAlone) {
  constexpr int ATTEMPTS = 5;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    fresh();
    RunningTool first = start({"DATA.FVD"});
    awaitFirstWrite(first);
    bool caught =
        first.holdStill() && std::filesystem::file_size(database()) == medium().before.size();
    if (caught) {
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"DATA.FVD"}, std::vector<std::string>{"DATA.FVD", "-c"}}) {
        ToolRun second = runTool(FVSWEEP_PATH, args, folder_.path());
        EXPECT_EQ(second.out, IN_USE) << args.back();
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(second.status, 0);
      }
    }
    first.carryOn();
    ToolEnd end = first.wait();
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(end.err, "");
    expectCompacted("the first run, attempt " + std::to_string(attempt));
    if (caught) return;
  }
  GTEST_SKIP() << "the first run ended before it was caught compacting, " << ATTEMPTS << " times";
}

// Two runs started together, as two terminals or a script and a person
// do: whichever opens the file first compacts it, the other is refused or
// finds it compacted; never do both compact it.
TEST_F(Interruption, TwoRunsStartedTogetherCompactTheFileOnce) {
  constexpr int PAIRS = 3;
  for (int pair = 0; pair < PAIRS; ++pair) {
    std::string when = "pair " + std::to_string(pair);
    fresh();
    RunningTool one = start({"DATA.FVD"});
    RunningTool two = start({"DATA.FVD"});
    ToolEnd ends[] = {one.wait(), two.wait()};
    for (const ToolEnd& end : ends) {
      EXPECT_EQ(end.exitStatus, 0) << when;
      EXPECT_EQ(end.err, "") << when;
      EXPECT_TRUE(end.out == IN_USE || end.out.starts_with("Reading....\n")) << when << ": " << end.out;
    }
    expectCompacted(when);
  }
}

}  // namespace
}  // namespace fv::test
