// Files damaged in the middle, as old disks leave them. Compaction looks at
// the bytes it is about to drop and stops in front of them when records lie
// in them; on files without damage it does what it always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/format/plausibility.h"
#include "common/format/record.h"
#include "tests/support/damage_generator.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/notes_database.h"
#include "tests/support/open_file.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

constexpr uint16_t DATE = (14 << 9) | (3 << 5) | 15;  // 15 March 1994
constexpr uint16_t TIME = (14 << 11) | (30 << 5) | 4;

// Every record that compaction keeps, of the file before the damage, whose
// bytes the damage left alone, is whole in the file afterwards.
void expectIntactRecordsKept(const Bytes& clean, size_t damageStart, size_t damageEnd,
                             const FakeRun& run) {
  size_t from = 0;
  for (const PlacedRecord& r : placedRecords(clean)) {
    bool intact = r.end <= damageStart || r.start >= damageEnd;
    if (r.kind == Free || r.kind > 7 || !intact) continue;
    EXPECT_TRUE(holdsInOrder(run.file(), clean, r, from)) << "the record at " << r.start << "\n" << run.out;
  }
}


TEST(Plausibility, StampsAndHeadersTheFormatWrites) {
  EXPECT_TRUE(plausibleStamp(0, 0));
  EXPECT_TRUE(plausibleStamp(DATE, TIME));
  EXPECT_FALSE(plausibleStamp((14 << 9) | (13 << 5) | 1, TIME));  // month 13
  EXPECT_FALSE(plausibleStamp((14 << 9) | (2 << 5) | 30, TIME));  // 30 February
  // 29 February of leap years only: 2000 is one, 2100 is not.
  EXPECT_TRUE(plausibleStamp((20 << 9) | (2 << 5) | 29, TIME));    // 2000
  EXPECT_TRUE(plausibleStamp((44 << 9) | (2 << 5) | 29, TIME));    // 2024
  EXPECT_FALSE(plausibleStamp((43 << 9) | (2 << 5) | 29, TIME));   // 2023
  EXPECT_FALSE(plausibleStamp((120 << 9) | (2 << 5) | 29, TIME));  // 2100
  EXPECT_TRUE(plausibleStamp((127 << 9) | (12 << 5) | 31, TIME));  // 31 December 2107
  EXPECT_FALSE(plausibleStamp((14 << 9) | (4 << 5) | 31, TIME));   // 31 April
  EXPECT_FALSE(plausibleStamp((14 << 9) | (4 << 5), TIME));        // day 0
  EXPECT_FALSE(plausibleStamp(DATE, 30));                          // second 60
  EXPECT_FALSE(plausibleStamp(DATE, (24 << 11)));                 // hour 24
  EXPECT_FALSE(plausibleStamp(DATE, (1 << 11) | (60 << 5)));      // minute 60
  RecordHeader h{1, Base, 20, DATE, TIME};
  EXPECT_TRUE(plausibleHeader(h, 48, 80));
  EXPECT_FALSE(plausibleHeader(h, 48, 79));  // the body runs past the end
  for (int16_t kind : {0, 4, 6, 7, 8, -1}) {
    h.kind = kind;
    EXPECT_FALSE(plausibleHeader(h, 48, 80)) << kind;
  }
}

TEST(Plausibility, AChainIsTwoPlausibleRecordsOrOneThatEndsTheFile) {
  const Bytes file = notes();
  const std::vector<PlacedRecord> records = placedRecords(file);
  FakePlatform sys;
  sys.addFile("N.FVD", file);
  auto f = openFile(sys, "N.FVD", OpenMode::ReadOnly);
  const auto length = static_cast<int64_t>(file.size());
  int64_t found = 0;
  EXPECT_EQ(findRecordChain(*f, length, 48, length, found), ChainSearch::Found);
  EXPECT_EQ(found, 48);
  // From inside the first record on, the next one found is the key behind it.
  EXPECT_EQ(findRecordChain(*f, length, 49, length, found), ChainSearch::Found);
  EXPECT_EQ(found, static_cast<int64_t>(records[1].start));
  // The last record alone ends the file.
  EXPECT_EQ(findRecordChain(*f, length, static_cast<int64_t>(records.back().start), length, found),
            ChainSearch::Found);
  // Zeros and text hold none.
  Bytes dead = FixtureWriter(FreeForm).bytes();
  dead.resize(dead.size() + 600, 0);
  for (size_t i = 300; i < dead.size(); ++i) dead[i] = static_cast<uint8_t>('a' + i % 26);
  sys.addFile("D.FVD", dead);
  auto d = openFile(sys, "D.FVD", OpenMode::ReadOnly);
  EXPECT_EQ(findRecordChain(*d, static_cast<int64_t>(dead.size()), 48,
                            static_cast<int64_t>(dead.size()), found),
            ChainSearch::None);
  sys.failOperationsFrom(sys.operationCount() + 1);
  EXPECT_EQ(findRecordChain(*f, length, 49, length, found), ChainSearch::ReadFailed);
}

// The first record's length broken, and a run of zeros over a header: the
// walk follows the damage into records and drops what it takes for dead
// bytes, unless it looks at them first.
TEST(DamagedFile, NoIntactRecordIsLostBehindABrokenLengthOrAZeroedHeader) {
  const Bytes clean = notes();
  const std::vector<PlacedRecord> records = placedRecords(clean);
  struct Case {
    const char* what;
    size_t start;
    size_t end;
    Bytes file;
  } cases[] = {
      {"the first record's length set to 0x00FF", records[0].start, records[0].start + 12, clean},
      {"32 zeros over the third data record's header", records[5].start - 8, records[5].start + 24,
       clean},
  };
  putU16(cases[0].file, records[0].start + RH_LENGTH, 0x00FF);
  std::fill(cases[1].file.begin() + static_cast<long>(cases[1].start),
            cases[1].file.begin() + static_cast<long>(cases[1].end), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRun run = sweepOnFake({{FAKE_FILE, c.file}});
    EXPECT_NE(run.out.find("** damage at "), std::string::npos) << run.out;
    EXPECT_EQ(run.file().size(), c.file.size());
    expectIntactRecordsKept(clean, c.start, c.end, run);
  }
}

// A kind changed by a flipped bit makes a record dropped or kept that was
// not; whatever it makes of it, the records around it stay.
TEST(DamagedFile, AFlippedBitInAKindCostsNoOtherRecord) {
  TempFolder folder;
  std::string path = (folder.path() / "M.FVD").string();
  ASSERT_TRUE(writeMixedDatabase(path, UserDefinedTemplate, 400));
  const Bytes clean = folder.read("M.FVD");
  const std::vector<PlacedRecord> records = placedRecords(clean);
  std::mt19937 rng(2026);
  for (int round = 0; round < 300; ++round) {
    const PlacedRecord& r = records[rng() % records.size()];
    Bytes damaged = clean;
    damaged[r.start + RH_KIND + rng() % 2] ^= static_cast<uint8_t>(1u << (rng() % 8));
    FakeRun run = sweepOnFake({{FAKE_FILE, damaged}});
    expectIntactRecordsKept(clean, r.start, r.start + RECORD_HEADER_SIZE, run);
    if (::testing::Test::HasFailure()) GTEST_FAIL() << "round " << round;
  }
}

// Without damage the rule never fires, also where the format drops records
// of kinds above 7 and free records.
TEST(DamagedFile, AnUndamagedMixedDatabaseIsCompactedAsBefore) {
  for (DbType type : {UserDefinedTemplate, NameAndAddress, FreeForm}) {
    TempFolder folder;
    std::string path = (folder.path() / "M.FVD").string();
    ASSERT_TRUE(writeMixedDatabase(path, type, 2000));
    FakeRun run = sweepOnFake({{FAKE_FILE, folder.read("M.FVD")}});
    EXPECT_EQ(run.out.find("** "), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace fv::test
