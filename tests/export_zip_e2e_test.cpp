// The workbook's ZIP container read back by Python's zipfile: every
// entry's bytes as they were written, its CRC checked by testzip(), with
// offsets in Zip64 fields once they pass what 32 bits hold (here from a
// small limit, which only tests set) and the Zip64 end records once the
// entries pass 65,535.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/zip_writer.h"
#include "tests/support/export_string_sink.h"
#include "tests/support/external_reader.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

namespace fs = std::filesystem;

// testzip()'s finding ("None" when every CRC is right), the number of
// entries, then each entry extracted into out/.
constexpr const char* READ_ZIP = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip(), len(z.infolist()))
    if len(z.infolist()) < 100:
        z.extractall("out")
)";

struct Entry {
  std::string name;
  std::string bytes;
};

// Text that deflates well, bytes that do not, and nothing at all, each
// written in pieces of odd sizes.
std::vector<Entry> someEntries() {
  std::string text;
  while (text.size() < (1 << 20)) text += "<row><c><is><t>" + std::to_string(text.size()) + "</t></is></c></row>";
  std::mt19937 random(2026);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  return {{"xl/worksheets/sheet1.xml", text}, {"noise.bin", noise}, {"empty", ""}, {"small.xml", "<a/>"}};
}

std::string archiveOf(const std::vector<Entry>& entries, uint64_t zip64From) {
  StringSink sink;
  ZipWriter zip(sink, zip64From);
  for (const Entry& entry : entries) {
    zip.beginEntry(entry.name);
    for (size_t at = 0; at < entry.bytes.size(); at += 7919) {
      std::string_view piece = std::string_view(entry.bytes).substr(at, 7919);
      zip.write({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
    }
    zip.endEntry();
  }
  zip.finish();
  EXPECT_TRUE(sink.finish());
  return sink.text();
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ZipTest : ::testing::Test {
  void SetUp() override {
    if (!installed(DEBIAN_PYTHON)) GTEST_SKIP() << "no python3";
    std::ofstream(folder.path() / "read_zip.py") << READ_ZIP;
  }
  std::string read(const std::string& archive) {
    std::ofstream(folder.path() / "a.zip", std::ios::binary) << archive;
    return runIn(folder, std::string(DEBIAN_PYTHON) + " read_zip.py a.zip");
  }
  TempFolder folder;
};

TEST_F(ZipTest, EveryEntryComesBackWholeWithOrWithoutZip64Offsets) {
  const std::vector<Entry> entries = someEntries();
  for (uint64_t zip64From : {ZIP32_END, uint64_t{1}}) {
    SCOPED_TRACE(zip64From);
    fs::remove_all(folder.path() / "out");
    std::string archive = archiveOf(entries, zip64From);
    // The Zip64 end record and its locator are there only when needed.
    EXPECT_EQ(archive.find("PK\x06\x06") != std::string::npos, zip64From == 1);
    EXPECT_EQ(archive.find("PK\x06\x07") != std::string::npos, zip64From == 1);
    EXPECT_EQ(read(archive), "None " + std::to_string(entries.size()) + "\n");
    for (const Entry& entry : entries)
      EXPECT_EQ(contentsOf(folder.path() / "out" / entry.name), entry.bytes) << entry.name;
  }
  // Deflated: the text takes a small part of its size.
  EXPECT_LT(archiveOf(entries, ZIP32_END).size(), 600000u);
}

TEST_F(ZipTest, MoreEntriesThanSixteenBitsCountGoInTheZip64EndRecord) {
  std::vector<Entry> entries;
  for (int i = 0; i < 65536; ++i) entries.push_back({"e" + std::to_string(i), std::to_string(i)});
  std::string archive = archiveOf(entries, ZIP32_END);
  EXPECT_NE(archive.find("PK\x06\x06"), std::string::npos);
  EXPECT_EQ(read(archive), "None 65536\n");
}

}  // namespace
}  // namespace fv::test
