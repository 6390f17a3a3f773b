// fvexport --salvage on a small notebook with the damage old disks leave:
// without it the walk follows a broken length and loses what lies behind
// it; with it every data record comes back, read back by python3's json.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/external_reader.h"
#include "tests/support/notes_database.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

// The repaired record is flagged and left out unless doubtful records are
// asked for; the destroyed header leaves a gap.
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
