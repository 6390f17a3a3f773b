// fvexport --check on a small notebook with the damage old disks leave (a
// broken length and a destroyed header) names the damage by its offset;
// on clean files it finds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/bytes.h"
#include "common/format/record.h"
#include "export/export_command.h"
#include "tests/support/buffered_platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/notes_database.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

struct InProcess {
  int status = 0;
  std::string out;
  std::string err;
};

InProcess exportOnFake(const Bytes& file, std::vector<const char*> args, long failingRead = 0) {
  FakePlatform sys;
  sys.addFile("F.FVD", file);
  if (failingRead > 0) sys.failNthOf("F.FVD", FileOp::Read, failingRead);
  args.insert(args.begin(), {"fvexport", "F.FVD"});
  ExportEnd end = runExport(sys, static_cast<int>(args.size()), args.data());
  return {end.status, sys.out(), sys.err()};
}

Bytes mixed(DbType type) {
  TempFolder folder;
  std::string path = (folder.path() / "M.FVD").string();
  EXPECT_TRUE(writeMixedDatabase(path, type, 600));
  return folder.read("M.FVD");
}

TEST(ExportCheck, FindsNothingOnCleanFiles) {
  std::vector<Bytes> clean = {notes(), mixed(UserDefinedTemplate), mixed(NameAndAddress),
                              mixed(FreeForm)};
  for (const Bytes& file : clean) {
    InProcess run = exportOnFake(file, {"--check"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(" checked, 0 findings"), std::string::npos) << run.err;
  }
}

TEST(ExportCheck, NamesTheDamageByItsOffsetAndTheRecordsBehindIt) {
  std::vector<Damaged> damaged = damagedNotes();
  EXPECT_EQ(exportOnFake(damaged[0].file, {"--check"}).out,
            "F.FVD: offset 48: repair: its length (255) runs into the records behind it, which "
            "begin 44 bytes into its body\n"
            "F.FVD: offset 48: doubtful: a record that stands alone between damage\n"
            "F.FVD: offset 104: unreached: 6 records behind damage that a walk by the lengths "
            "does not reach; fvexport --salvage finds them\n");
  InProcess zeroed = exportOnFake(damaged[1].file, {"--check", "-f", "jsonl"});
  EXPECT_EQ(zeroed.status, 1);
  EXPECT_NE(zeroed.out.find(R"({"file":"F.FVD","offset":235,"code":"damage","severity":"damage",)"
                            R"("detail":"39 bytes that no record claims; records go on at 274"})"),
            std::string::npos)
      << zeroed.out;
  EXPECT_NE(zeroed.out.find(R"({"file":"F.FVD","summary":{"records":6,"doubtful":1,)"
                            R"("unclaimed_bytes":39,"findings":3}})"),
            std::string::npos)
      << zeroed.out;
  // Stray bytes at the end, the commonest damage of all, cost no record.
  Bytes stray = notes();
  stray.insert(stray.end(), {1, 2, 3, 4, 5});
  EXPECT_EQ(exportOnFake(stray, {"--check"}).out,
            "F.FVD: offset " + std::to_string(notes().size()) +
                ": end: the last 5 bytes are no whole record\n");
  InProcess quiet = exportOnFake(damaged[1].file, {"--check", "-q"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out + quiet.err, "");
}

// A read of the database that fails is never a quiet loss: whichever read
// it is, the run ends with the status of damage or failure and says so on
// standard error, or its output is the whole one.
TEST(ExportFaults, AFailedReadIsSaidWhereverItComes) {
  Bytes file = mixed(UserDefinedTemplate);
  for (std::vector<const char*> args : {std::vector<const char*>{}, {"--salvage"}, {"--check"}}) {
    InProcess clean = exportOnFake(file, args);
    for (long n = 1; n <= 40; ++n) {
      InProcess run = exportOnFake(file, args, n);
      if (run.status == 0)
        EXPECT_EQ(run.out, clean.out) << n;
      else
        EXPECT_NE(run.err.find("F.FVD: "), std::string::npos) << n << "\n" << run.err;
    }
  }
}

// The form is looked for in one walk that reads each template where it
// meets it: listing the fields of a file of many templates reads the file
// once, block by block, through the buffers a real run has.
TEST(ExportReads, ListingTheFieldsReadsTheFileOnce) {
  TempFolder folder;
  std::string path = (folder.path() / "M.FVD").string();
  ASSERT_TRUE(writeMixedDatabase(path, UserDefinedTemplate, 40000));
  Bytes file = folder.read("M.FVD");
  size_t templates = 0;
  for (size_t at = FIRST_RECORD_OFFSET; at + RECORD_HEADER_SIZE <= file.size();
       at += RECORD_HEADER_SIZE + getU16(file, at + RH_LENGTH))
    templates += getI16(file, at + RH_KIND) == Template;
  FakePlatform fake;
  fake.addFile("F.FVD", file);
  constexpr uint32_t BLOCK = 64 * 1024;
  BufferedPlatform sys(fake, BLOCK);
  std::vector<const char*> args{"fvexport", "--list-fields", "F.FVD"};
  ASSERT_EQ(runExport(sys, static_cast<int>(args.size()), args.data()).status, 0) << fake.err();
  size_t blocks = (file.size() + BLOCK - 1) / BLOCK;
  // A block read again for each template would be more reads than
  // templates. Each block takes one read, and the body that runs across its
  // end one more, straight from the file; the header and the file's end
  // take a few reads of their own.
  EXPECT_GT(templates, 3 * blocks);
  EXPECT_LE(fake.countOf(FileOp::Read), 2 * static_cast<long>(blocks) + 8) << templates << " " << blocks;
}

}  // namespace
}  // namespace fv::test
