// The tools' per-file routines run on the fake platform: the files a run
// starts from, what a test sets up on the fake first, and all that the run
// left. Every run is checked to give back each heap block it took. And the
// loops of the exhaustive runs, which fail or stop every operation of a run
// in turn.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sweep/sweep_context.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {

using Files = std::map<std::string, Bytes>;
using Setup = std::function<void(FakePlatform&)>;
// A platform over the fake that changes one thing about it, for a run to go
// through; without one the run goes through the fake itself.
using Wrap = std::function<std::unique_ptr<Platform>(FakePlatform&)>;

// The name a run works on unless it is given another.
constexpr const char* FAKE_FILE = "F.FVD";

struct FakeRun {
  std::string out;
  Files files;           // every file as the run left it
  long operations = 0;   // file operations made
  long allocations = 0;  // heap requests made
  std::vector<FileChange> changes;  // when the setup logs them
  const Bytes& file(const std::string& path = FAKE_FILE) const { return files.at(path); }
  bool has(const std::string& path) const { return files.count(path) != 0; }
};

// -s -b -d: every record listed, with the bodies of data records and
// templates.
SwitchFlags listingBodies();

// fvsweep's per-file routine on `name` among `files`.
FakeRun sweepOnFake(const Files& files, const SwitchFlags& flags = {}, const Setup& setup = {},
                    const std::string& name = FAKE_FILE, const Wrap& wrap = {});
// fvmend's per-file routine on FAKE_FILE among `files`.
FakeRun convertOnFake(const Files& files, const Setup& setup = {}, const Wrap& wrap = {});

// Calls run(n) for every operation number n from 1 to count, and stops at
// the first fatal failure, as a loop of ASSERTs would.
void forEveryOperation(long count, const std::function<void(long)>& run);

// What one run of an exhaustive fault run makes fail: operations by their
// numbers, with a failing write putting down shortWrite of its bytes.
struct Faults {
  std::vector<long> operations;
  uint32_t shortWrite = 0;
  // Sets the faults up on the fake: a Setup for the runs above.
  void operator()(FakePlatform& sys) const;
  std::string what() const;
};

// Calls run once for every operation from 1 to count failing alone and
// with the next one, each with every short write given; returns how many
// runs that made.
long forEverySingleAndDoubleFault(long count, const std::vector<uint32_t>& shortWrites,
                                  const std::function<void(const Faults&)>& run);

// What compaction keeps of a file, which no fault may lose: every record
// but Free ones and kinds above 7, in order.
std::vector<RecordSpec> keptRecords(const Bytes& file);

}  // namespace fv::test
