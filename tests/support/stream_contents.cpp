/*
 * Puts the bytes into a fake platform as a file and steps a RecordCursor over it, copying out one
 * record a step until the cursor reports something else.
 */
#include "tests/support/stream_contents.h"

#include <memory>

#include "common/format/record_cursor.h"
#include "tests/support/fake_platform.h"
#include "tests/support/open_file.h"

namespace fv::test {

StreamContents readStream(const Bytes& file) {
  FakePlatform sys;
  sys.addFile("F", file);
  std::unique_ptr<File> opened = openFile(sys, "F", OpenMode::ReadOnly);
  RecordCursor cursor(*opened, static_cast<int64_t>(file.size()));
  StreamContents contents;
  for (;;) {
    switch (cursor.next()) {
      case StreamStep::Record: break;
      case StreamStep::End: contents.endsCleanly = true; return contents;
      // A stream that breaks off keeps the records read so far, with endsCleanly still false.
      default: return contents;
    }
    const RecordHeader& h = cursor.header();
    // bodyStart() counts from the start of the file, so it indexes the given bytes too.
    auto body = file.begin() + cursor.bodyStart();
    contents.records.push_back({h.kind, Bytes(body, body + h.length), h.id, h.date, h.time});
  }
}

std::vector<RecordSpec> nonFreeRecords(const Bytes& file) {
  std::vector<RecordSpec> kept;
  for (const RecordSpec& r : readStream(file).records)
    if (r.kind != Free) kept.push_back(r);
  return kept;
}

}  // namespace fv::test
