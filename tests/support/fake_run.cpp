/*
 * Runs the sweep and convert routines on a fresh in-memory platform and gathers what a run left.
 * Both go through runOnFake, which loads the files, applies the setup, runs the routine and copies
 * the results out. The fault loops build on forEveryOperation and hand out Faults objects, which
 * can serve as a run's setup.
 */
#include "tests/support/fake_run.h"

#include <gtest/gtest.h>

#include "common/format/record.h"
#include "mend/convert_file.h"
#include "sweep/sweep_file.h"
#include "tests/support/stream_contents.h"

namespace fv::test {

namespace {

template <typename Routine>
FakeRun runOnFake(const Files& files, const Setup& setup, const Wrap& wrap,
                  const std::string& name, Routine routine) {
  FakePlatform sys;
  for (const auto& [path, bytes] : files) sys.addFile(path, bytes);
  // Comes after the files are in, so that a setup can act on files that already exist.
  if (setup) setup(sys);
  std::unique_ptr<Platform> wrapper = wrap ? wrap(sys) : nullptr;
  MatchInfo match;
  match.name = match.path = name;
  routine(wrapper ? *wrapper : static_cast<Platform&>(sys), match);
  // EXPECT, because ASSERT cannot be used in a function that returns a value; after a leak the
  // result is still returned.
  EXPECT_EQ(sys.liveBlocks(), 0u) << "heap blocks not given back by the run on " << name;
  return {sys.out(), sys.snapshot(), sys.operationCount(), sys.allocationCount(), sys.changes()};
}

}  // namespace

SwitchFlags listingBodies() {
  SwitchFlags flags;
  flags.quiet = false;
  flags.dumpBaseData = true;
  flags.dumpTemplates = true;
  return flags;
}

FakeRun sweepOnFake(const Files& files, const SwitchFlags& flags, const Setup& setup,
                    const std::string& name, const Wrap& wrap) {
  return runOnFake(files, setup, wrap, name,
                   [&](Platform& sys, const MatchInfo& match) { sweepFile(sys, flags, match); });
}

FakeRun convertOnFake(const Files& files, const Setup& setup, const Wrap& wrap) {
  return runOnFake(files, setup, wrap, FAKE_FILE,
                   [](Platform& sys, const MatchInfo& match) { convertFile(sys, match); });
}

void forEveryOperation(long count, const std::function<void(long)>& run) {
  // An ASSERT inside run leaves only run itself, so the loop has to ask for the failure.
  for (long n = 1; n <= count && !::testing::Test::HasFatalFailure(); ++n) run(n);
}

void Faults::operator()(FakePlatform& sys) const {
  sys.setShortWriteBytes(shortWrite);
  for (long n : operations) sys.failOperation(n);
}

std::string Faults::what() const {
  return "fault at " + std::to_string(operations.front()) + " x" + std::to_string(operations.size()) +
         " short " + std::to_string(shortWrite);
}

long forEverySingleAndDoubleFault(long count, const std::vector<uint32_t>& shortWrites,
                                  const std::function<void(const Faults&)>& run) {
  long runs = 0;
  forEveryOperation(count, [&](long n) {
    for (uint32_t shortWrite : shortWrites) {
      // At n equal to count the pair reaches count + 1, which fails only if the run goes on that
      // far. A count of 10 with two short writes makes 10 * 2 * 2 = 40 runs.
      for (std::vector<long> operations : {std::vector<long>{n}, std::vector<long>{n, n + 1}}) {
        Faults faults{operations, shortWrite};
        SCOPED_TRACE(faults.what());
        run(faults);
        ++runs;
      }
    }
  });
  return runs;
}

std::vector<RecordSpec> keptRecords(const Bytes& file) {
  std::vector<RecordSpec> kept;
  for (const RecordSpec& r : readStream(file).records)
    if (r.kind != Free && r.kind <= 7) kept.push_back(r);
  return kept;
}

}  // namespace fv::test
