// Writes database files with the fixture writer:
//   fvfixture sample FILE     the small sample database of the Quick start
//   fvfixture large FILE      the benchmark's database: a million records,
//                             about 180 MB, of a user-defined template type
//   fvfixture large102 FILE   the same mix in a name-and-address database,
//                             for the converter
#include <cstdio>
#include <cstring>
#include <string>

#include "common/format/record.h"
#include "tests/support/fixture_writer.h"

namespace {

using fv::test::Bytes;
using fv::test::FixtureWriter;
using fv::test::textBytes;

Bytes sampleDatabase() {
  FixtureWriter w(fv::FreeForm, "SAMPLE NOTES");
  w.record({fv::Base, textBytes("Call the printer about the spring catalogue."), 1, 0x1C6F, 0x73C4});
  w.record({fv::Key, textBytes("PRINTER"), 1, 0x1C6F, 0x73C4});
  w.record({fv::Free, Bytes(100, 0), 2});
  w.record({fv::Base, textBytes("Dentist on Tuesday at nine."), 3, 0x1C70, 0x4800});
  w.record({fv::Key, textBytes("DENTIST"), 3, 0x1C70, 0x4800});
  w.record({fv::Free, Bytes(40, 0), 4});
  w.record({fv::Base, textBytes("Order more index cards."), 5, 0x1C71, 0x5A00});
  w.record({fv::Key, textBytes("CARDS"), 5, 0x1C71, 0x5A00});
  return w.bytes();
}

bool writeFile(const char* path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

constexpr long LARGE_RECORD_COUNT = 1000000;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "sample") == 0)
    return writeFile(argv[2], sampleDatabase()) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "large") == 0)
    return fv::test::writeMixedDatabase(argv[2], fv::UserDefinedTemplate, LARGE_RECORD_COUNT) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "large102") == 0)
    return fv::test::writeMixedDatabase(argv[2], fv::NameAndAddress, LARGE_RECORD_COUNT) ? 0 : 1;
  std::printf("usage: fvfixture sample|large|large102 FILE\n");
  return 1;
}
