// Damaged databases made by the damage generator, thousands of them from a
// fixed seed: compaction keeps every record the damage left intact, the
// salvage scan finds nearly all of them, byte for byte, and rates as sure
// no record that the file never held, and what the check reports lies
// within a record of the damage. A sector of another database's
// records whose chain the walk runs into forges records that no reader can
// tell from the file's own; those are counted apart, and must stay rare.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/format/record.h"
#include "common/format/record_scan.h"
#include "tests/support/damage_generator.h"
#include "tests/support/fake_run.h"
#include "tests/support/open_file.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

Bytes mixed(DbType type, long records, uint64_t seed = MIXED_SEED) {
  TempFolder folder;
  std::string path = (folder.path() / "M.FVD").string();
  EXPECT_TRUE(writeMixedDatabase(path, type, records, seed));
  return folder.read("M.FVD");
}

bool keptByCompaction(const PlacedRecord& r) { return r.kind != Free && r.kind <= 7; }

bool holdsAt(const Bytes& file, size_t at, const Bytes& original, const PlacedRecord& r) {
  size_t length = r.end - r.start;
  return at + length <= file.size() &&
         std::equal(original.begin() + static_cast<long>(r.start),
                    original.begin() + static_cast<long>(r.end), file.begin() + static_cast<long>(at));
}

struct Scanned {
  std::map<size_t, size_t> sure;  // by position: where each sure record ends
  // Where the check reports damage: gaps, repaired and doubtful records.
  std::vector<size_t> findings;
};

Scanned scanned(const Bytes& bytes, DbType type) {
  FakePlatform sys;
  sys.addFile("D.FVD", bytes);
  std::unique_ptr<File> file = openFile(sys, "D.FVD", OpenMode::ReadOnly);
  RecordScanner scanner(*file, static_cast<int64_t>(bytes.size()), type);
  Scanned s;
  for (ScanStep step; (step = scanner.next()) != ScanStep::End;) {
    EXPECT_NE(step, ScanStep::ReadFailed);
    if (step == ScanStep::ReadFailed) break;
    if (step == ScanStep::Gap) {
      s.findings.push_back(scanner.gap().position);
      continue;
    }
    const ScannedRecord& r = scanner.record();
    if (!r.sure) s.findings.push_back(r.position);
    if (r.sure) s.sure[r.position] = r.position + RECORD_HEADER_SIZE + r.length;
  }
  return s;
}

// Whether a finding lies within a record of a damaged span: from the start
// of the record in front of the one the damage begins in, to the end of
// the record behind the one it ends in.
bool nearDamage(const std::vector<PlacedRecord>& records, const DamageCase& c, size_t finding) {
  for (const DamagedSpan& s : c.spans) {
    size_t from = 0, to = c.file.size();
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].end > s.start && from == 0) from = i >= 1 ? records[i - 1].start : 0;
      if (records[i].start >= s.end) {
        to = records[i].end;
        break;
      }
    }
    if (finding >= from && finding <= to) return true;
  }
  return false;
}

struct Tally {
  long intact = 0;
  long foundSure = 0;
  long keptByCompaction = 0;
  long madeUp = 0;
  long forged = 0;
  long findings = 0;
  std::vector<std::string> farFindings;
  std::vector<std::string> madeUpCases;
  std::vector<std::string> lostCases;
};

void tallyCase(const Bytes& clean, const DamageCase& c, DbType type, Tally& t) {
  std::vector<PlacedRecord> records = placedRecords(clean);
  std::map<size_t, size_t> extents;
  for (const PlacedRecord& r : records) extents[r.start] = r.end;
  Scanned scan = scanned(c.file, type);
  const std::map<size_t, size_t>& sure = scan.sure;
  for (size_t finding : scan.findings) {
    ++t.findings;
    if (!nearDamage(records, c, finding))
      t.farFindings.push_back(c.what + " finding at " + std::to_string(finding));
  }
  for (const auto& [start, end] : sure) {
    auto original = extents.find(start);
    if (original != extents.end() && original->second == end) continue;
    if (c.reachesForeignBytes(start, end)) {
      ++t.forged;
      continue;
    }
    ++t.madeUp;
    t.madeUpCases.push_back(c.what + " made up " + std::to_string(start));
  }
  FakeRun swept = sweepOnFake({{FAKE_FILE, c.file}});
  size_t sweptFrom = 0;
  for (const PlacedRecord& r : records) {
    if (!c.leftIntact(r) || !keptByCompaction(r)) continue;
    ++t.intact;
    auto found = sure.find(r.start);
    if (found != sure.end() && found->second == r.end && holdsAt(c.file, r.start, clean, r))
      ++t.foundSure;
    if (holdsInOrder(swept.file(), clean, r, sweptFrom))
      ++t.keptByCompaction;
    else
      t.lostCases.push_back(c.what + " lost " + std::to_string(r.start));
  }
}

TEST(DamageRecovery, NoIntactRecordIsLostAndNoneIsMadeUp) {
  struct Database {
    DbType type;
    DbType foreignType;
  } databases[] = {{UserDefinedTemplate, FreeForm}, {NameAndAddress, UserDefinedTemplate},
                   {FreeForm, NameAndAddress}};
  std::mt19937 rng(0xDA3A6E);
  Tally t;
  for (const Database& d : databases) {
    Bytes clean = mixed(d.type, 400);
    Bytes foreign = mixed(d.foreignType, 1200, MIXED_SEED + 1);
    for (int i = 0; i < 400; ++i) tallyCase(clean, damageOf(clean, foreign, rng), d.type, t);
  }
  EXPECT_EQ(t.keptByCompaction, t.intact);
  for (size_t i = 0; i < std::min<size_t>(t.lostCases.size(), 5); ++i) ADD_FAILURE() << t.lostCases[i];
  EXPECT_GE(t.foundSure * 1000, t.intact * 995) << t.foundSure << " of " << t.intact;
  EXPECT_EQ(t.madeUp, 0);
  EXPECT_LE(t.forged * 1000, t.foundSure) << t.forged << " forged";
  // A length whose flipped bit leads to another plausible header hides the
  // damage behind the records it swallows: rare, and not promised.
  EXPECT_GT(t.findings, 0);
  EXPECT_LE(static_cast<long>(t.farFindings.size()) * 100, t.findings)
      << t.farFindings.size() << " far, the first: " << t.farFindings.front();
  for (size_t i = 0; i < std::min<size_t>(t.madeUpCases.size(), 5); ++i) ADD_FAILURE() << t.madeUpCases[i];
  std::printf("intact %ld, found sure %ld, kept by compaction %ld, made up %ld, forged %ld; "
              "findings %ld, %zu of them far from the damage\n",
              t.intact, t.foundSure, t.keptByCompaction, t.madeUp, t.forged, t.findings,
              t.farFindings.size());
}

}  // namespace
}  // namespace fv::test
