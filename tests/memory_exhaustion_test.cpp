// The heap refuses one request, for every request of a run in turn: the
// run takes its out-of-memory paths, gives back everything it took, and the
// file comes out exactly as without the refusal.
#include <gtest/gtest.h>

#include "common/builtin_templates.h"
#include "common/record.h"
#include "common/template_def.h"
#include "mend/convert_file.h"
#include "sweep/sweep_file.h"
#include "tests/fake_platform.h"
#include "tests/fixture_writer.h"

namespace fv::test {
namespace {

struct Outcome {
  std::string out;
  Bytes file;
  long allocations;
};

Outcome sweep(const Bytes& before, long refused) {
  FakePlatform sys;
  sys.addFile("F.FVD", before);
  if (refused > 0) sys.failAllocation(refused);
  SwitchFlags flags;
  flags.quiet = false;
  flags.dumpBaseData = true;
  flags.dumpTemplates = true;
  MatchInfo match;
  match.name = match.path = "F.FVD";
  sweepFile(sys, flags, match);
  EXPECT_EQ(sys.liveBlocks(), 0u) << "refused " << refused;
  return {sys.out(), sys.file("F.FVD"), sys.allocationCount()};
}

TEST(MemoryExhaustion, CleanerAtEveryAllocation) {
  Bytes before = FixtureWriter(104, "FORMS")
                     .record(Template, templateDefBytes(addressTemplate.layout, addressTemplate.window), 1)
                     .record(Free, Bytes(30, 0))
                     .record(Base, concat({fieldValue(13, "Ann"), fieldValue(14, "Acme"), Bytes{0}}), 2)
                     .record(Key, textBytes("ANN"), 2)
                     .bytes();
  Outcome clean = sweep(before, 0);
  ASSERT_GT(clean.allocations, 10);
  RecordProperty("allocations_failed", static_cast<int>(clean.allocations));
  for (long n = 1; n <= clean.allocations; ++n) {
    Outcome o = sweep(before, n);
    EXPECT_EQ(o.file, clean.file) << "refused " << n;
    EXPECT_NE(o.out.find("File compressed: 42 bytes saved\n"), std::string::npos) << n;
  }
}

TEST(MemoryExhaustion, ConverterAtEveryAllocation) {
  Bytes before = FixtureWriter(102, "BOOK").record(Base, {3, 1, 0, 'A', 'n', 'n', 0}, 1).bytes();
  FakePlatform counting;
  counting.addFile("F.FVD", before);
  MatchInfo match;
  match.name = match.path = "F.FVD";
  convertFile(counting, match);
  ASSERT_GE(counting.allocationCount(), 1);
  RecordProperty("allocations_failed", static_cast<int>(counting.allocationCount()));
  for (long n = 1; n <= counting.allocationCount(); ++n) {
    FakePlatform sys;
    sys.addFile("F.FVD", before);
    sys.failAllocation(n);
    convertFile(sys, match);
    EXPECT_EQ(sys.out(), "Sorry, but we're out of memory.\nADDRESS Folvex file \"F.FVD\" (BOOK)\n"
                         "WARNING: unable to allocate memory to create template.\n");
    EXPECT_EQ(sys.file("F.FVD"), before);
    EXPECT_EQ(sys.liveBlocks(), 0u);
  }
}

}  // namespace
}  // namespace fv::test
