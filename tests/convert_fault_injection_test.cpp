// Every file operation of a conversion made to fail in turn, alone and two
// in a row: the file ends either fully converted or exactly as it was (but
// for the remains of a stopped conversion, which may be cut off), and the
// output says which.
#include <gtest/gtest.h>

#include "common/format/builtin_templates.h"
#include "common/format/bytes.h"
#include "common/format/record.h"
#include "common/format/template_def.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

// The fake clock's moment: 15 March 1990, 14:30:08.
constexpr uint16_t STAMP_DATE = (10 << 9) | (3 << 5) | 15;
constexpr uint16_t STAMP_TIME = (14 << 11) | (30 << 5) | 4;

Bytes templateRecord(const BuiltinTemplate& builtin) {
  return recordBytes({Template, templateDefBytes(builtin.layout, builtin.window), 0, STAMP_DATE, STAMP_TIME});
}

Bytes convertedFrom(const Bytes& before, const BuiltinTemplate& builtin) {
  Bytes after = before;
  putU16(after, RECORD_HEADER_SIZE + FH_DB_TYPE, UserDefinedTemplate);
  return concat({after, templateRecord(builtin)});
}

TEST(ConvertFaultInjection, EverySingleAndDoubleFault) {
  const Bytes book = FixtureWriter(NameAndAddress, "BOOK").record(Base, {3, 1, 0, 'A', 'n', 'n', 0}, 1)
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
      {FixtureWriter(PhoneMessage, "CALLS").bytes(), FixtureWriter(PhoneMessage, "CALLS").bytes(),
       messagesTemplate},
      {concat({book, Bytes(torn.begin(), torn.begin() + 700)}), book, addressTemplate},
  };
  long runs = 0;
  for (const auto& f : fixtures) {
    const Bytes after = convertedFrom(f.sound, f.builtin);
    long total = convertOnFake({{FAKE_FILE, f.before}}).operations;
    runs += forEverySingleAndDoubleFault(total, {0, 5}, [&](const Faults& faults) {
      FakeRun o = convertOnFake({{FAKE_FILE, f.before}}, faults);
      if (o.file() == after) {
        EXPECT_NE(o.out.find(" has been converted.\n"), std::string::npos) << o.out;
      } else {
        EXPECT_TRUE(o.file() == f.before || o.file() == f.sound) << o.out;
        bool said = o.out.find("\nWARNING: ") != std::string::npos ||
                    o.out.find("\nERROR: ") != std::string::npos ||
                    o.out.find("does not need any fixup") != std::string::npos;
        EXPECT_TRUE(said) << o.out;
      }
    });
  }
  EXPECT_GT(runs, 40);
  RecordProperty("faults_injected", static_cast<int>(runs));
}

}  // namespace
}  // namespace fv::test
