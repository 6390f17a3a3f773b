// The committed samples are the ones the fixture writer makes, small, and
// the converted address book is what fvmend makes of the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "common/format/record.h"
#include "tests/support/fake_run.h"
#include "tests/support/sample_databases.h"

namespace fv::test {
namespace {

const std::filesystem::path SAMPLES = std::filesystem::path(FV_SOURCE_DIR) / "samples";

// A file that cannot be opened reads as no bytes, so a missing sample shows up as a mismatch.
Bytes committed(const std::string& name) {
  std::ifstream in(SAMPLES / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The list is kept for the whole run, so the returned reference stays valid; an unknown name
// throws.
const SampleFile& sample(const std::string& name) {
  static const std::vector<SampleFile> all = sampleDatabases();
  for (const SampleFile& s : all)
    if (s.name == name) return s;
  throw std::out_of_range(name);
}

TEST(Samples, TheCommittedFilesAreTheWrittenOnesAndSmall) {
  std::set<std::string> written;
  for (const SampleFile& s : sampleDatabases()) {
    written.insert(s.name);
    EXPECT_EQ(committed(s.name), s.bytes) << s.name << ": run fvfixture samples samples";
    EXPECT_LT(s.bytes.size(), 64u * 1024) << s.name;
  }
  // Comparing the names both ways also catches a file in the folder that the writer does not make.
  std::set<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator(SAMPLES))
    there.insert(entry.path().filename().string());
  EXPECT_EQ(there, written);
}

TEST(Samples, TheConvertedAddressBookIsWhatTheConverterMakesButForItsStamp) {
  const Bytes& old = sample("ADDRESS.FVD").bytes;
  const Bytes& converted = sample("ADDRCONV.FVD").bytes;
  FakeRun run = convertOnFake({{FAKE_FILE, old}});
  // A difference in length ends the test here, as the loop indexes both with the same i.
  ASSERT_EQ(run.file().size(), converted.size());
  for (size_t i = 0; i < converted.size(); ++i) {
    // Stamp bytes are counted from the end of the old file. The size test comes first because the
    // subtraction would wrap below it: with 1000 old bytes, byte 1004 asks about 4.
    bool stamp = i >= old.size() && isStampByte(i - old.size());
    if (!stamp) {
      EXPECT_EQ(run.file()[i], converted[i]) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace fv::test
