// The heap refuses one request, for every request of a run in turn: the
// run takes its out-of-memory paths, gives back everything it took, and the
// file comes out exactly as without the refusal.
#include <gtest/gtest.h>

#include "common/format/builtin_templates.h"
#include "common/format/record.h"
#include "common/format/template_def.h"
#include "tests/support/buffered_platform.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

TEST(MemoryExhaustion, CleanerAtEveryAllocation) {
  Bytes before = FixtureWriter(UserDefinedTemplate, "FORMS")
                     .record(Template, templateDefBytes(addressTemplate.layout, addressTemplate.window), 1)
                     .record(Free, Bytes(30, 0))
                     .record(Base, concat({fieldValue(13, "Ann"), fieldValue(14, "Acme"), Bytes{0}}), 2)
                     .record(Key, textBytes("ANN"), 2)
                     .bytes();
  FakeRun clean = sweepOnFake({{FAKE_FILE, before}}, listingBodies());
  ASSERT_GT(clean.allocations, 10);
  RecordProperty("allocations_failed", static_cast<int>(clean.allocations));
  forEveryOperation(clean.allocations, [&](long n) {
    SCOPED_TRACE("refused " + std::to_string(n));
    FakeRun o = sweepOnFake({{FAKE_FILE, before}}, listingBodies(),
                            [n](FakePlatform& sys) { sys.failAllocation(n); });
    EXPECT_EQ(o.file(), clean.file());
    EXPECT_NE(o.out.find("File compressed: 42 bytes saved\n"), std::string::npos);
  });
}

// Through the file buffers a key comes from the read-ahead block and needs
// no buffer of its own: a refused allocation costs no key line there. A
// run without the buffers reads each key into a buffer and says when it
// found none. Both leave the same file.
TEST(MemoryExhaustion, KeysHeldInMemoryNeedNoBuffer) {
  Bytes before = FixtureWriter(UserDefinedTemplate, "FORMS")
                     .record(Key, textBytes("ANN"), 2)
                     .record(Free, Bytes(30, 0))
                     .record(Base, Bytes(20, 1), 3)
                     .record(Key, textBytes("BOB"), 3)
                     .bytes();
  FakeRun clean = sweepOnFake({{FAKE_FILE, before}});
  ASSERT_GE(clean.allocations, 2);
  forEveryOperation(clean.allocations, [&](long n) {
    SCOPED_TRACE("refused " + std::to_string(n));
    fv::test::Setup refuse = [n](FakePlatform& sys) { sys.failAllocation(n); };
    FakeRun plain = sweepOnFake({{FAKE_FILE, before}}, {}, refuse);
    FakeRun buffered = sweepOnFake({{FAKE_FILE, before}}, {}, refuse, FAKE_FILE, throughBuffers());
    EXPECT_EQ(buffered.out.find("no memory available"), std::string::npos) << buffered.out;
    EXPECT_EQ(buffered.file(), plain.file());
  });
  FakeRun keyRefused = sweepOnFake({{FAKE_FILE, before}}, {}, [](FakePlatform& sys) {
    sys.failAllocation(2);
  });
  EXPECT_NE(keyRefused.out.find(" ** no memory available for key for id:0002**\n"), std::string::npos)
      << keyRefused.out;
}

TEST(MemoryExhaustion, ConverterAtEveryAllocation) {
  Bytes before = FixtureWriter(NameAndAddress, "BOOK").record(Base, {3, 1, 0, 'A', 'n', 'n', 0}, 1).bytes();
  long allocations = convertOnFake({{FAKE_FILE, before}}).allocations;
  ASSERT_GE(allocations, 1);
  RecordProperty("allocations_failed", static_cast<int>(allocations));
  forEveryOperation(allocations, [&](long n) {
    SCOPED_TRACE("refused " + std::to_string(n));
    FakeRun o = convertOnFake({{FAKE_FILE, before}}, [n](FakePlatform& sys) { sys.failAllocation(n); });
    EXPECT_EQ(o.out, "Sorry, but we're out of memory.\nADDRESS Folvex file \"F.FVD\" (BOOK)\n"
                     "WARNING: unable to allocate memory to create template.\n");
    EXPECT_EQ(o.file(), before);
  });
}

}  // namespace
}  // namespace fv::test
