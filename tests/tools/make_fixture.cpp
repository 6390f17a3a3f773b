// Writes database files with the fixture writer:
//   fvfixture samples FOLDER  the small databases of samples/, one of each
//                             kind, for a user to try the tools on
//   fvfixture large FILE      the benchmark's database: a million records,
//                             about 180 MB, of a user-defined template type
//   fvfixture large102 FILE   the same mix in a name-and-address database,
//                             for the converter
#include <cstdio>
#include <cstring>
#include <string>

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
  std::printf("usage: fvfixture samples FOLDER | large FILE | large102 FILE\n");
  return 1;
}
