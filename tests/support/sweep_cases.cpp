/*
 * Builds database files from a few shared records and pairs each with switches, the exact text
 * expected and the bytes left afterwards. head(), totals() and saved() make the lines that the
 * cases share; the record lines between them are written out. The numbers rest on the layout: a
 * 48-byte file header, then records of a 12-byte header and a body. A changed text or length
 * therefore shifts positions, totals and savings together.
 */
#include "tests/support/sweep_cases.h"

#include "common/format/record.h"

namespace fv::test {

std::string head(const std::string& file, const std::string& name, const std::string& type) {
  return "Reading....\n \nProcessing Folvex file:" + file + "  Name:" + name + "\nType:" + type +
         "\n";
}

// freeSpace sums the lengths that Free records state, without their headers: one of 100 bytes
// gives 100 here but 112 in saved().
std::string totals(int total, int base, int key, int free, int other, int freeSpace) {
  return "Total Records: " + std::to_string(total) + "  Base: " + std::to_string(base) +
         "  Key: " + std::to_string(key) + "  Free: " + std::to_string(free) +
         "  Other: " + std::to_string(other) + "  Free Space: " + std::to_string(freeSpace) + "\n";
}

// The bytes by which the file shrank, headers included; a run with -c prints no such line.
std::string saved(int bytes) { return "File compressed: " + std::to_string(bytes) + " bytes saved\n"; }

const std::string FREE_FORM = "FREE FORM FOLVEX";

// 15 March 1990, 14:30:08
constexpr uint16_t DATE_1990_03_15 = (10 << 9) | (3 << 5) | 15;
// The low five bits count steps of two seconds, so 4 is 8 seconds.
constexpr uint16_t TIME_14_30_08 = (14 << 11) | (30 << 5) | 4;

namespace {

FixtureWriter db(DbType type = FreeForm) { return FixtureWriter(type, "MY DATA"); }

}  // namespace

std::vector<SweepCase> sweepCases() {
  // With their headers these three take 17, 17 and 112 bytes, so the records of withFree begin at
  // 0x30, 0x41 and 0xB1 and end at 0xC2, the positions that -a prints.
  Bytes base1 = recordBytes({Base, textBytes("first"), 1});
  Bytes key1 = recordBytes({Key, textBytes("FIRST"), 1});
  Bytes free100 = recordBytes({Free, Bytes(100, 0xEE), 9});
  Bytes headerOnly = db().bytes();
  Bytes withFree = db().raw(base1).raw(free100).raw(key1).bytes();
  Bytes compacted = db().raw(base1).raw(key1).bytes();
  // Records of kinds other than Base, Key and Free; compaction drops the
  // kind 8 one only.
  auto otherKinds = [](bool withKind8) {
    FixtureWriter w = db();
    // Kind -1 is listed as its 16 bits, FFFF. Template counts under Other too, which makes seven
    // together with kind 8.
    w.record(4, Bytes(2, 4)).record(6, {}).record(7, Bytes(3, 7)).record(0, Bytes(1, 0))
        .record(-1, Bytes(2, 0xFF));
    // Its 12 + 5 bytes are the 17 that the case expects to be saved.
    if (withKind8) w.record(8, Bytes(5, 8));
    return w.record(Template, Bytes(4, 5)).bytes();
  };
  Bytes others = otherKinds(true);
  Bytes othersKept = otherKinds(false);
  Bytes stamped = db().record({Base, Bytes(32, 'x'), 0x12AB, DATE_1990_03_15, TIME_14_30_08}).bytes();

  // Lengths are hexadecimal in record lines but decimal in totals and warnings: 100 is len:0064. A
  // record cut short is still counted, yet removed whole: 12 header bytes and 3 of the body save
  // 15, or 127 together with a Free record of 112. Free space takes the stated length instead: 500
  // for a body of which 10 bytes are there, while only 22 are saved. Where nothing is removed,
  // before and after are the same bytes and the saving is 0.
  return {
      {"header record only", headerOnly, {}, head("DATA.FVD", "MY DATA", FREE_FORM) +
           totals(0, 0, 0, 0, 0, 0) + saved(0), headerOnly},
      {"free record removed and the rest moved down", withFree, {"-s"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "BASE:0001  id:0001 len:0005\n" +
           "FREE:0003  id:0009 len:0064\n" + "KEY: 0002  id:0001 len:0005 \"FIRST\"\n" +
           totals(3, 1, 1, 1, 0, 100) + saved(112),
       compacted},
      {"other kinds kept, kind 8 removed", others, {"-s"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "OTHR:0004 id:0000 len:0002\n" +
           "OTHR:0006 id:0000 len:0000\n" + "OTHR:0007 id:0000 len:0003\n" +
           "OTHR:0000 id:0000 len:0001\n" + "OTHR:FFFF id:0000 len:0002\n" +
           "OTHR:0008 id:0000 len:0005\n" + "TEMP:0005  id:0000 len:0004\n" +
           totals(7, 0, 0, 0, 7, 0) + saved(17),
       othersKept},
      {"stray bytes at the end are reported and cut", db().raw(base1).raw({1, 2, 3, 4, 5}).bytes(),
       {}, head("DATA.FVD", "MY DATA", FREE_FORM) + "** WARNING: 5 bytes not read **\n" +
           totals(1, 1, 0, 0, 0, 0) + saved(5),
       db().raw(base1).bytes()},
      {"a body cut short is counted and removed", db().raw(base1).cutShort(Base, 100, 3, 2).bytes(),
       {"-s", "-b"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "BASE:0001  id:0001 len:0005\nfirst\n" +
           "BASE:0001  id:0002 len:0064\n" +
           "** could only read 3 of 64 bytes - error code:0 **\n" + totals(2, 2, 0, 0, 0, 0) +
           saved(15),
       db().raw(base1).bytes()},
      {"a body cut short behind free space is removed as the rest moves down",
       db().raw(free100).raw(base1).cutShort(Base, 100, 3, 2).bytes(), {},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(3, 2, 0, 1, 0, 100) + saved(127),
       db().raw(base1).bytes()},
      {"a free record cut short adds its whole length", db().cutShort(Free, 500, 10).bytes(), {},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(1, 0, 0, 1, 0, 500) + saved(22),
       headerOnly},
      {"-c lists without changing the file", withFree, {"-c", "-s"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "BASE:0001  id:0001 len:0005\n" +
           "FREE:0003  id:0009 len:0064\n" + "KEY: 0002  id:0001 len:0005 \"FIRST\"\n" +
           totals(3, 1, 1, 1, 0, 100),
       withFree},
      {"-a prints positions and EOF", withFree, {"-s", "-a"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + "@000030 BASE:0001  id:0001 len:0005\n" +
           "@000041 FREE:0003  id:0009 len:0064\n" + "@0000B1 KEY: 0002  id:0001 len:0005 \"FIRST\"\n" +
           "@0000C2 EOF\n" + totals(3, 1, 1, 1, 0, 100) + saved(112),
       compacted},
      {"-a without -s prints no positions", headerOnly, {"-a"},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(0, 0, 0, 0, 0, 0) + saved(0), headerOnly},
      {"-t adds the stamp to the record line", stamped, {"-s", "-t"},
       head("DATA.FVD", "MY DATA", FREE_FORM) +
           "BASE:0001  id:12AB len:0020 DATE:03/15/90  14:30:08\n" + totals(1, 1, 0, 0, 0, 0) +
           saved(0),
       stamped},
      {"a kept record of length 0 and the records behind it",
       db().raw(free100).record(Base, {}, 3).raw(key1).bytes(), {},
       head("DATA.FVD", "MY DATA", FREE_FORM) + totals(3, 1, 1, 1, 0, 100) + saved(112),
       db().record(Base, {}, 3).raw(key1).bytes()},
      {"unknown type, 21-character name", FixtureWriter(DbType{999}, "ABCDEFGHIJKLMNOPQRSTU").bytes(), {},
       head("DATA.FVD", "ABCDEFGHIJKLMNOPQRSTU", "OTHER") + totals(0, 0, 0, 0, 0, 0) + saved(0),
       FixtureWriter(DbType{999}, "ABCDEFGHIJKLMNOPQRSTU").bytes()},
  };
}

}  // namespace fv::test
