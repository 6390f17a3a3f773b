#include "tests/support/compaction_layouts.h"

#include "common/format/record.h"
#include "common/platform/buffered_file.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

Bytes filler(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// `count` kept records of `size` body bytes, each followed by a Free record
// of `gap` body bytes when gap is not negative.
FixtureWriter& keptWithGaps(FixtureWriter& w, int count, size_t size, int gap) {
  for (int i = 0; i < count; ++i) {
    w.record(i % 3 == 0 ? Key : Base, filler(size, static_cast<uint8_t>(i)), static_cast<uint32_t>(i));
    if (gap >= 0) w.record(Free, Bytes(static_cast<size_t>(gap), 0));
  }
  return w;
}

}  // namespace

std::vector<Layout> compactionLayouts() {
  std::vector<Layout> all;
  {
    FixtureWriter w(FreeForm);
    w.record(Free, Bytes(3000, 0));
    all.push_back({"FreeAtStart", keptWithGaps(w, 40, 100, -1).bytes()});
  }
  {
    FixtureWriter w(FreeForm);
    all.push_back({"FreeSpreadOverBatches", keptWithGaps(w, 300, 1000, 900).bytes()});
  }
  {
    FixtureWriter w(FreeForm);
    keptWithGaps(w, 30, 200, -1);
    all.push_back({"FreeAtEnd", w.record(Free, Bytes(5000, 0)).record(9, Bytes(40, 9)).bytes()});
  }
  {
    // The first gap is far smaller than a batch: the first writes overwrite
    // bytes not yet read, which only the journal holds.
    FixtureWriter w(FreeForm);
    w.record(Free, Bytes(30, 0));
    all.push_back({"FirstGapSmallerThanABatch", keptWithGaps(w, 250, 2000, -1).bytes()});
  }
  {
    FixtureWriter w(FreeForm);
    keptWithGaps(w, 20, 3000, -1);
    for (int i = 0; i < 3; ++i) w.record(Free, Bytes(65535, 0));
    keptWithGaps(w, 60, 4000, -1).record(Free, Bytes(70000 - 65535, 0));
    all.push_back({"GapsAbove64KiB", keptWithGaps(w, 10, 100, -1).bytes()});
  }
  {
    FixtureWriter w(FreeForm);
    w.record(Free, Bytes(500, 0));
    keptWithGaps(w, 20, 300, 40).cutShort(Base, 900, 100);
    all.push_back({"DamagedEnd", w.bytes()});
  }
  {
    FixtureWriter w(FreeForm);
    all.push_back({"NoKeptRecord", w.record(Free, Bytes(800, 0)).record(Free, {}).record(11, Bytes(9, 1)).bytes()});
  }
  {
    FixtureWriter w(FreeForm);
    all.push_back({"OneKeptRecord", w.record(Free, Bytes(700, 0)).record(Base, textBytes("only"), 1).bytes()});
  }
  {
    // A header that damage turned into a record of kind 9 swallows three
    // records: compaction moves what lies in front and stops there.
    FixtureWriter w(FreeForm);
    keptWithGaps(w, 40, 2000, 300);
    Bytes swallowed;
    for (uint32_t id = 100; id < 103; ++id) {
      Bytes record = recordBytes({Base, filler(500, static_cast<uint8_t>(id)), id});
      swallowed.insert(swallowed.end(), record.begin(), record.end());
    }
    w.record(9, swallowed);
    all.push_back({"DamageInTheMiddle", keptWithGaps(w, 20, 400, 50).bytes()});
  }
  {
    // A first gap of 60 KB, then small gaps: the bound of each checkpoint
    // (its read position and the 256 KiB it saves) falls inside a batch,
    // so that the batch goes out in two writes with a checkpoint between.
    FixtureWriter w(FreeForm);
    w.record(Free, Bytes(30000, 0)).record(Free, Bytes(30000, 0));
    all.push_back({"BoundsInsideBatches", keptWithGaps(w, 350, 1200, 28).bytes()});
  }
  {
    // Runs of 60 records, the last of them across the end of the first
    // read-ahead block, where the file ends. A run that finishes
    // the compaction from the second checkpoint first puts the checkpoint's
    // saved bytes back, which the buffers hold back from the second piece
    // on; the last run, read once the walk has ended and before anything
    // has synced, runs past the block, comes from the file beneath and so
    // puts them out first.
    FixtureWriter w(FreeForm);
    w.record(Free, Bytes(30000, 0)).record(Free, Bytes(30000, 0));
    for (uint32_t i = 0; w.bytes().size() < BufferedFile::BLOCK_SIZE; ++i) {
      w.record(i % 3 == 0 ? Key : Base, filler(1200, static_cast<uint8_t>(i)), i);
      if (i % 60 == 59 && w.bytes().size() < BufferedFile::BLOCK_SIZE - 20000)
        w.record(Free, Bytes(28, 0));
    }
    all.push_back({"LastRunAcrossTheBlockEnd", w.bytes()});
  }
  return all;
}

}  // namespace fv::test
