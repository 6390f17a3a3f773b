// fvexport --check and --salvage on a small notebook with the damage old
// disks leave: a broken length and a destroyed header. The check names the
// damage by its offset; the salvage gives back every data record behind
// it, read back by python3's json; on clean files the check finds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/bytes.h"
#include "common/format/record.h"
#include "export/export_command.h"
#include "tests/support/external_reader.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

constexpr uint16_t DATE = (14 << 9) | (3 << 5) | 15;  // 15 March 1994
constexpr uint16_t TIME = (14 << 11) | (30 << 5) | 4;
constexpr size_t DENTIST = 235;  // where the second data record begins

Bytes notes() {
  FixtureWriter w(FreeForm, "NOTES");
  w.record({Base, textBytes("Call the printer about the spring catalogue."), 1, DATE, TIME});
  w.record({Key, textBytes("PRINTER"), 1, DATE, TIME});
  w.record({Free, Bytes(100, 0), 2, DATE, TIME});
  w.record({Base, textBytes("Dentist on Tuesday at nine."), 3, DATE, TIME});
  w.record({Key, textBytes("DENTIST"), 3, DATE, TIME});
  w.record({Base, textBytes("Order more index cards."), 4, DATE, TIME});
  w.record({Key, textBytes("CARDS"), 4, DATE, TIME});
  return w.bytes();
}

struct Damaged {
  const char* name;
  Bytes file;
};

std::vector<Damaged> damagedNotes() {
  Damaged longLength{"LONG.FVD", notes()};
  putU16(longLength.file, FIRST_RECORD_OFFSET + RH_LENGTH, 0x00FF);
  Damaged zeroedHeader{"ZERO.FVD", notes()};
  std::fill(zeroedHeader.file.begin() + DENTIST - 8, zeroedHeader.file.begin() + DENTIST + 24, 0);
  return {longLength, zeroedHeader};
}

struct InProcess {
  int status = 0;
  std::string out;
  std::string err;
};

InProcess exportOnFake(const Bytes& file, std::vector<const char*> args) {
  FakePlatform sys;
  sys.addFile("F.FVD", file);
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
  InProcess quiet = exportOnFake(damaged[1].file, {"--check", "-q"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out + quiet.err, "");
}

// Without --salvage the walk follows the broken length and loses what lies
// behind it; with it, every data record comes back, the repaired one
// flagged and left out unless doubtful records are asked for.
TEST(ExportSalvage, EveryDataRecordBehindTheDamageComesBack) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  TempFolder folder;
  for (const Damaged& d : damagedNotes()) folder.write(d.name, d.file);
  const std::string texts =
      "python3 -c 'import json,sys; print([o.get(\"text\") or o.get(\"gap\",{}).get(\"length\") "
      "for o in map(json.loads, open(sys.argv[1]))])' ";
  ToolRun plain = runTool(FVEXPORT_PATH, {"LONG.FVD", "-o", "plain.jsonl"}, folder.path());
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(runIn(folder, "python3 -c 'import sys; print(len(open(sys.argv[1]).readlines()))' "
                          "plain.jsonl"),
            "1\n");
  ToolRun salvaged = runTool(FVEXPORT_PATH, {"LONG.FVD", "--salvage", "-o", "long.jsonl"}, folder.path());
  EXPECT_EQ(salvaged.status, 1);
  EXPECT_EQ(runIn(folder, texts + "long.jsonl"),
            "['Dentist on Tuesday at nine.', 'Order more index cards.']\n");
  EXPECT_NE(salvaged.err.find("salvage: 1 records walked, 6 found by the scan, 1 doubtful left "
                              "out, 0 bytes not claimed"),
            std::string::npos)
      << salvaged.err;
  ToolRun all = runTool(FVEXPORT_PATH, {"LONG.FVD", "--salvage", "-i", "doubtful", "-o", "all.jsonl"},
                        folder.path());
  EXPECT_EQ(runIn(folder, "python3 -c 'import json; o = json.loads(open(\"all.jsonl\").readline()); "
                          "print(o[\"text\"], o[\"doubtful\"], o[\"repair\"], o[\"found\"])'"),
            "Call the printer about the spring catalogue. True {'length': 255, 'cut_to': 44} walk\n");
  ToolRun zeroed = runTool(FVEXPORT_PATH, {"ZERO.FVD", "--salvage", "-i", "gaps", "-o", "zero.jsonl"},
                           folder.path());
  EXPECT_EQ(zeroed.status, 1);
  EXPECT_EQ(runIn(folder, texts + "zero.jsonl"),
            "['Call the printer about the spring catalogue.', 39, 'Order more index cards.']\n");
  EXPECT_EQ(folder.read("LONG.FVD"), damagedNotes()[0].file);
}

}  // namespace
}  // namespace fv::test
