// A conversion crashed at every point its log of changes allows, by the
// process dying or the power going: the next run leaves exactly the bytes
// of one conversion that nothing stopped. The fake clock stands still, so
// both runs stamp the template record alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/record.h"
#include "tests/support/crash_simulator.h"
#include "tests/support/fake_run.h"
#include "tests/support/file_layout.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

const std::string DB = FAKE_FILE;

Bytes addressRecord() {
  return recordBytes({Template, templateDefBytes(addressTemplate.layout, addressTemplate.window), 0,
                      (10 << 9) | (3 << 5) | 15, (14 << 11) | (30 << 5) | 4});
}

// A file of `size` bytes: the header record and one data record.
Bytes addressBookOf(size_t size) {
  Bytes body(size - FIRST_RECORD_OFFSET - RECORD_HEADER_SIZE, 'a');
  return FixtureWriter(NameAndAddress, "BOOK").record(Base, body, 1).bytes();
}

std::vector<Layout> layouts() {
  Bytes record = addressRecord();
  Bytes leftTorn = concat({addressBookOf(700), Bytes(record.begin(), record.begin() + 1000)});
  Bytes leftWhole = concat({addressBookOf(700), record});
  return {
      // The new record begins right behind the header record; its last
      // sector holds nothing but the zeros at the end of the body.
      {"MessagesAtTheFirstRecord", FixtureWriter(PhoneMessage, "CALLS").bytes()},
      {"AddressAtTheFirstRecord", FixtureWriter(NameAndAddress, "BOOK").bytes()},
      // A sector bound falls inside the new record's header.
      {"RecordHeaderAcrossASector", addressBookOf(506)},
      {"RecordAtASector", addressBookOf(1024)},
      {"TornTemplateLeftBehind", leftTorn},
      {"WholeTemplateLeftBehind", leftWhole},
  };
}

class ConvertCrash : public ::testing::TestWithParam<Layout> {};

TEST_P(ConvertCrash, NextRunLeavesTheBytesOfAnUninterruptedConversion) {
  const Bytes& before = GetParam().file;
  FakeRun clean = convertOnFake({{DB, before}}, [](FakePlatform& sys) { sys.logChanges(); });
  ASSERT_NE(clean.out.find(" has been converted.\n"), std::string::npos) << clean.out;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (const CrashState& state : crashStates({{DB, before}}, clean.changes, seed)) {
      FakeRun next = convertOnFake(state.files);
      ASSERT_EQ(next.file(), clean.file()) << state.what << "\n" << next.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConvertCrash, ::testing::ValuesIn(layouts()), layoutName);

}  // namespace
}  // namespace fv::test
