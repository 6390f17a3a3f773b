// Every file operation of a conversion made to fail in turn, alone and two
// in a row: the file ends either fully converted or exactly as it was (but
// for the remains of a stopped conversion, which may be cut off), and the
// output says which.
#include <gtest/gtest.h>

#include "common/builtin_templates.h"
#include "common/bytes.h"
#include "common/record.h"
#include "common/template_def.h"
#include "mend/convert_file.h"
#include "tests/fake_platform.h"
#include "tests/fixture_writer.h"

namespace fv::test {
namespace {

// The fake clock's moment: 15 March 1990, 14:30:08.
constexpr uint16_t STAMP_DATE = (10 << 9) | (3 << 5) | 15;
constexpr uint16_t STAMP_TIME = (14 << 11) | (30 << 5) | 4;

Bytes convertedFrom(const Bytes& before, const BuiltinTemplate& builtin) {
  Bytes after = before;
  putU16(after, RECORD_HEADER_SIZE + FH_DB_TYPE, 104);
  return concat({after, recordBytes({Template, templateDefBytes(builtin.layout, builtin.window), 0,
                                     STAMP_DATE, STAMP_TIME})});
}

struct Outcome {
  std::string out;
  Bytes file;
  long operations;
};

Outcome convert(const Bytes& before, const std::vector<long>& failing, uint32_t shortWrite) {
  FakePlatform sys;
  sys.addFile("F.FVD", before);
  sys.setShortWriteBytes(shortWrite);
  for (long n : failing) sys.failOperation(n);
  MatchInfo match;
  match.name = match.path = "F.FVD";
  convertFile(sys, match);
  EXPECT_EQ(sys.liveBlocks(), 0u);
  return {sys.out(), sys.file("F.FVD"), sys.operationCount()};
}

Bytes templateRecord(const BuiltinTemplate& builtin) {
  return recordBytes({Template, templateDefBytes(builtin.layout, builtin.window), 0, STAMP_DATE, STAMP_TIME});
}

TEST(ConvertFaultInjection, EverySingleAndDoubleFault) {
  const Bytes book = FixtureWriter(102, "BOOK").record(Base, {3, 1, 0, 'A', 'n', 'n', 0}, 1)
                         .record(Key, textBytes("ANN"), 1).record(Free, Bytes(9, 0)).bytes();
  const Bytes torn = templateRecord(addressTemplate);
  // `sound` is the file without what a stopped conversion left at its end:
  // a failure may leave that cut off.
  struct {
    Bytes before;
    Bytes sound;
    const BuiltinTemplate& builtin;
  } fixtures[] = {
      {book, book, addressTemplate},
      {FixtureWriter(101, "CALLS").bytes(), FixtureWriter(101, "CALLS").bytes(), messagesTemplate},
      {concat({book, Bytes(torn.begin(), torn.begin() + 700)}), book, addressTemplate},
  };
  long runs = 0;
  for (const auto& f : fixtures) {
    const Bytes after = convertedFrom(f.sound, f.builtin);
    long total = convert(f.before, {}, 0).operations;
    for (long n = 1; n <= total; ++n) {
      for (uint32_t shortWrite : {0u, 5u}) {
        for (std::vector<long> failing : {std::vector<long>{n}, std::vector<long>{n, n + 1}}) {
          Outcome o = convert(f.before, failing, shortWrite);
          std::string what = "fault at " + std::to_string(n) + " of " + std::to_string(failing.size());
          if (o.file == after) {
            EXPECT_NE(o.out.find(" has been converted.\n"), std::string::npos) << what << o.out;
          } else {
            EXPECT_TRUE(o.file == f.before || o.file == f.sound) << what << "\n" << o.out;
            bool said = o.out.find("\nWARNING: ") != std::string::npos ||
                        o.out.find("\nERROR: ") != std::string::npos ||
                        o.out.find("does not need any fixup") != std::string::npos;
            EXPECT_TRUE(said) << what << "\n" << o.out;
          }
          ++runs;
        }
      }
    }
  }
  EXPECT_GT(runs, 40);
  RecordProperty("faults_injected", static_cast<int>(runs));
}

}  // namespace
}  // namespace fv::test
