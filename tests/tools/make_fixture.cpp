// Writes database files with the fixture writer:
//   fvfixture samples FOLDER  the small databases of samples/, one of each
//                             kind, for a user to try the tools on
//   fvfixture large FILE      the benchmark's database: a million records,
//                             about 180 MB, of a user-defined template type
//   fvfixture large102 FILE   the same mix in a name-and-address database,
//                             for the converter
//   fvfixture largecal FILE   a calendar of 200,000 appointments, each a
//                             text and a time slot, with a to-do and a busy
//                             key among every ten, for the iCalendar export
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>

#include "common/format/calendar_key.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/sample_databases.h"

namespace {

using fv::test::Bytes;

bool writeFile(const char* path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

constexpr long LARGE_RECORD_COUNT = 1000000;
constexpr uint32_t LARGE_CALENDAR_ENTRIES = 200000;

fv::test::Bytes calendarKey(fv::CalendarKeyType type, uint32_t n) {
  Bytes key(type == fv::Slot ? 9 : 8, 0);
  key[0] = type;
  key[2] = static_cast<uint8_t>(14 + n % 20);  // 1994 to 2013
  key[3] = static_cast<uint8_t>(1 + n % 12);
  key[4] = static_cast<uint8_t>(1 + n % 28);
  if (type == fv::Busy) key[6] = 0xFF;
  if (type != fv::Slot) return key;
  key[6] = static_cast<uint8_t>(1 + n % 12);
  key[7] = static_cast<uint8_t>(n % 60);
  key[8] = n % 2 == 0 ? 'a' : 'p';
  return key;
}

bool writeLargeCalendar(const char* path) {
  fv::test::FixtureWriter w(fv::Calendar, "BIG DIARY");
  const uint16_t date = fv::packDate(1994, 3, 10);
  const uint16_t time = fv::packTime(8, 0, 0);
  for (uint32_t n = 1; n <= LARGE_CALENDAR_ENTRIES; ++n) {
    std::string text = "Appointment " + std::to_string(n) + ": see Dr. Lee, bring the forms; then lunch";
    w.record({fv::Base, fv::test::textBytes(text), n, date, time});
    w.record({fv::Key, calendarKey(fv::Slot, n), n, date, time});
    if (n % 10 == 0) w.record({fv::Key, calendarKey(fv::Todo, n), n, date, time});
    if (n % 10 == 5) w.record({fv::Key, calendarKey(fv::Busy, n), n, date, time});
  }
  return writeFile(path, w.bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "samples") == 0) {
    for (const fv::test::SampleFile& sample : fv::test::sampleDatabases())
      if (!writeFile((std::string(argv[2]) + "/" + sample.name).c_str(), sample.bytes)) return 1;
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "large") == 0)
    return fv::test::writeMixedDatabase(argv[2], fv::UserDefinedTemplate, LARGE_RECORD_COUNT) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "large102") == 0)
    return fv::test::writeMixedDatabase(argv[2], fv::NameAndAddress, LARGE_RECORD_COUNT) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "largecal") == 0) return writeLargeCalendar(argv[2]) ? 0 : 1;
  std::printf("usage: fvfixture samples FOLDER | large FILE | large102 FILE | largecal FILE\n");
  return 1;
}
