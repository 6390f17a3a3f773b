// Writes the seed corpora of the fuzz targets with the fixture writer:
//   fvseeds DIR   makes a folder of seeds for each target in DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/record.h"
#include "common/format/template_def.h"
#include "tests/support/fixture_writer.h"

namespace {

using fv::test::Bytes;
using fv::test::concat;
using fv::test::fieldValue;
using fv::test::FixtureWriter;
using fv::test::textBytes;

// Encodes a built-in template's layout and window as the body of a template record. The same bytes
// serve inside a database seed and, bare, as input for fuzz_template.
Bytes templateBody(const fv::BuiltinTemplate& builtin) {
  return fv::test::templateDefBytes(builtin.layout, builtin.window);
}

// Makes the target's folder on first use and replaces a seed of the same name. Binary mode keeps
// the bytes exact where text mode would translate line ends.
void writeSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(folder);
  std::FILE* f = std::fopen((folder / name).string().c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The position in this list becomes the seed's number, so a new database belongs at the end if the
// existing names are to stay.
std::vector<Bytes> databases() {
  Bytes values = concat({fieldValue(1, "Ann"), fieldValue(1925, "Acme"), Bytes{0}});
  Bytes tinyTemplate(107, 0);
  tinyTemplate[45] = 2;
  return {
      FixtureWriter(fv::FreeForm).record(fv::Base, textBytes("a note")).record(fv::Free, Bytes(20, 0))
          .record(fv::Key, textBytes("NOTE")).raw({1, 2, 3}).bytes(),
      FixtureWriter(fv::NameAndAddress).record(fv::Base, values, 1)
          .record(fv::Key, textBytes("ANN"), 1).bytes(),
      FixtureWriter(fv::PhoneMessage).record(fv::Base, values, 1).cutShort(fv::Base, 50, 3).bytes(),
      FixtureWriter(fv::Calendar).record(fv::Key, {1, 0, 10, 3, 7, 0, 9, 5, 'a'})
          .record(fv::Key, {3, 0, 10, 3, 7, 0, 5, 0}).record(fv::Key, {2, 0, 10, 3, 7}).bytes(),
      FixtureWriter(fv::UserDefinedTemplate).record(fv::Template, tinyTemplate)
          .record(9, Bytes(4, 9)).record(-1, {}).bytes(),
      FixtureWriter(fv::UserDefinedTemplate)
          .record(fv::Template, templateBody(fv::messagesTemplate)).bytes(),
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: fvseeds DIR\n");
    return 1;
  }
  std::filesystem::path dir(argv[1]);
  int n = 0;
  for (const Bytes& db : databases()) {
    std::string name = "seed" + std::to_string(n++);
    // fuzz_sweep takes its switches from the first byte. 0x3F sets bits 0 to 5: every listing
    // switch is on, and bit 5 turns compaction off.
    writeSeed(dir / "fuzz_sweep", name, concat({Bytes{0x3F}, db}));
    // 0x1F clears bit 5, so the same listing also compacts; with bits 6 and 7 clear, the batch
    // fits and the file is read without small buffers.
    writeSeed(dir / "fuzz_sweep", name + "c", concat({Bytes{0x1F}, db}));
    // These two targets take the whole input as the file, so a switch byte here would shift the
    // header.
    writeSeed(dir / "fuzz_convert", name, db);
    writeSeed(dir / "fuzz_scan", name, db);
  }
  writeSeed(dir / "fuzz_template", "address", templateBody(fv::addressTemplate));
  writeSeed(dir / "fuzz_template", "messages", templateBody(fv::messagesTemplate));
  writeSeed(dir / "fuzz_record_contents", "values", concat({fieldValue(3, "abc"), fieldValue(133, "x")}));
  // The same bytes as the first key of the calendar database, here without a record header.
  writeSeed(dir / "fuzz_record_contents", "slot", {1, 0, 10, 3, 7, 0, 9, 5, 'a'});
  writeSeed(dir / "fuzz_record_contents", "text", textBytes("line one\nline two"));
  return 0;
}
