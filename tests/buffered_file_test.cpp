// The buffered file layer against the plain file it wraps: the same
// operations give the same counts, positions, error codes and bytes, also
// over a file that hands its bytes over in pieces; a compaction through it
// leaves the same file and prints the same; and a write that fails only
// when its buffer goes out is reported, with no record lost.
#include "common/platform/buffered_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/format/record.h"
#include "tests/support/buffered_platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/forwarding_platform.h"
#include "tests/support/open_file.h"
#include "tests/support/stream_contents.h"
#include "tests/support/sweep_again.h"

namespace fv::test {
namespace {

constexpr int FAKE_EIO = 5;
// Small blocks put the edges of the blocks inside small files.
constexpr uint32_t SMALL_BLOCK = 64;

// ---- One operation, applied alike to the plain and the buffered file ----

enum class OpKind { Read, Write, Seek, Cut };

struct Op {
  OpKind kind = OpKind::Read;
  uint32_t size = 0;  // bytes to read or write, or the length to cut to
  int64_t offset = 0;
  SeekOrigin origin = SeekOrigin::Start;
  uint8_t seed = 0;  // of the bytes written
};

Op readOp(uint32_t n) { return {OpKind::Read, n}; }
Op writeOp(uint32_t n, uint8_t seed) { return {OpKind::Write, n, 0, SeekOrigin::Start, seed}; }
Op seekOp(int64_t offset, SeekOrigin origin) { return {OpKind::Seek, 0, offset, origin}; }
Op cutOp(uint32_t length) { return {OpKind::Cut, length}; }

std::string describe(const Op& op) {
  switch (op.kind) {
    case OpKind::Read: return "read " + std::to_string(op.size);
    case OpKind::Write: return "write " + std::to_string(op.size);
    case OpKind::Seek:
      return "seek " + std::to_string(op.offset) + " from " +
             std::to_string(static_cast<int>(op.origin));
    case OpKind::Cut: return "cut " + std::to_string(op.size);
  }
  return {};
}

struct Outcome {
  int64_t result = 0;
  int error = 0;
  Bytes data;  // what a read gave
};

Outcome apply(File& file, const Op& op) {
  Outcome o;
  switch (op.kind) {
    case OpKind::Read: {
      o.data.resize(op.size);
      o.result = file.read(o.data.data(), op.size);
      o.data.resize(o.result > 0 ? static_cast<size_t>(o.result) : 0);
      break;
    }
    case OpKind::Write: {
      Bytes data(op.size);
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(op.seed + i * 7);
      o.result = file.write(data.data(), op.size);
      break;
    }
    case OpKind::Seek: o.result = file.seek(op.offset, op.origin); break;
    case OpKind::Cut: o.result = file.cut(op.size); break;
  }
  o.error = file.lastError();
  return o;
}

// One file twice, in two fake platforms: opened plain, and through the
// buffers, over a file that hands its bytes over in pieces of readPiece
// when that is not 0.
struct Twin {
  FakePlatform plainSys;
  FakePlatform bufferedSys;
  std::unique_ptr<File> plain;
  std::unique_ptr<File> buffered;

  Twin(const Bytes& bytes, OpenMode mode, uint32_t blockSize, uint32_t readPiece = 0) {
    plainSys.addFile("F", bytes);
    bufferedSys.addFile("F", bytes);
    bufferedSys.setReadPiece(readPiece);
    plain = openFile(plainSys, "F", mode);
    buffered = std::make_unique<BufferedFile>(openFile(bufferedSys, "F", mode), mode, blockSize);
  }

  void run(const std::vector<Op>& ops, const std::string& what) {
    for (size_t i = 0; i < ops.size(); ++i) {
      Outcome want = apply(*plain, ops[i]);
      Outcome got = apply(*buffered, ops[i]);
      std::string where = what + ", op " + std::to_string(i) + ": " + describe(ops[i]);
      ASSERT_EQ(got.result, want.result) << where;
      ASSERT_EQ(got.error, want.error) << where;
      ASSERT_EQ(got.data, want.data) << where;
    }
    ASSERT_EQ(buffered->close(), plain->close()) << what;
    EXPECT_EQ(bufferedSys.file("F"), plainSys.file("F")) << what;
  }
};

Bytes pattern(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
  return bytes;
}

struct SequenceCase {
  const char* name;
  std::vector<Op> ops;
};

// In blocks of SMALL_BLOCK over a file of 4 blocks.
std::vector<SequenceCase> sequenceCases() {
  const int64_t B = SMALL_BLOCK;
  const uint32_t b = SMALL_BLOCK;
  using enum SeekOrigin;
  return {
      {"reads across the edges of blocks, and one longer than a block",
       {readOp(10), readOp(b), readOp(3 * b), readOp(5), seekOp(B - 1, Start), readOp(2)}},
      {"a read past the end gives 0 bytes, also far past it",
       {seekOp(-3, End), readOp(10), readOp(10), seekOp(B * 100, Start), readOp(1),
        seekOp(0, Current)}},
      {"seeks from all three origins, and ones that fail",
       {seekOp(7, Start), seekOp(-3, Current), seekOp(B, Current), seekOp(-B, End),
        seekOp(0, End), seekOp(5, End), seekOp(-1, Start), seekOp(-5 * B, End),
        seekOp(0x100000000, Start), seekOp(0xFFFFFFFF, Start), seekOp(1, Current),
        seekOp(0, Current), readOp(4)}},
      {"reads see the writes still pending",
       {seekOp(5, Start), writeOp(8, 1), writeOp(8, 2), writeOp(b, 3), seekOp(0, Start),
        readOp(3 * b), seekOp(12, Start), readOp(4)}},
      {"a run of writes longer than a block, behind the end",
       {seekOp(0, End), writeOp(20, 1), writeOp(b - 5, 2), writeOp(b, 3), writeOp(30, 4),
        seekOp(0, End), seekOp(-b * 2, End), readOp(4 * b)}},
      {"a write past the end leaves a gap that reads as zeros",
       {seekOp(2 * B, End), writeOp(5, 9), writeOp(5, 8), seekOp(3 * B, Start), readOp(3 * b),
        seekOp(0, End)}},
      {"a write into the block read ahead",
       {readOp(10), seekOp(4, Start), writeOp(3, 5), seekOp(0, Start), readOp(b)}},
      {"a write longer than a block goes through",
       {seekOp(3, Start), writeOp(2 * b + 1, 4), writeOp(2, 6), seekOp(0, Start), readOp(4 * b)}},
      {"the cut, shorter and longer, with writes pending behind it and before it",
       {seekOp(B, Start), writeOp(b, 1), writeOp(10, 2), cutOp(b + 5), seekOp(0, End),
        seekOp(0, Start), readOp(4 * b), cutOp(3 * b), seekOp(0, End), seekOp(-4, End),
        readOp(8), writeOp(3, 3), cutOp(2)}},
      {"a write of 0 bytes, and a read of 0 bytes",
       {writeOp(0, 1), seekOp(B * 9, Start), writeOp(0, 2), seekOp(0, End), readOp(0)}},
  };
}

TEST(BufferedFile, SequencesGiveWhatThePlainFileGives) {
  for (const SequenceCase& c : sequenceCases()) {
    Twin twin(pattern(4 * SMALL_BLOCK), OpenMode::ReadWrite, SMALL_BLOCK);
    twin.run(c.ops, c.name);
  }
}

TEST(BufferedFile, ReadOnlyFileRefusesWritesAtOnce) {
  for (const SequenceCase& c : sequenceCases()) {
    Twin twin(pattern(4 * SMALL_BLOCK), OpenMode::ReadOnly, SMALL_BLOCK);
    twin.run(c.ops, std::string("read-only: ") + c.name);
  }
}

// Random operations of random sizes around the block size, with runs of
// writes that continue each other; the seed is fixed.
std::vector<Op> randomOps(uint32_t seed, uint32_t block, int count) {
  std::mt19937 rng(seed);
  auto below = [&](uint64_t n) { return static_cast<int64_t>(rng() % n); };
  const int64_t B = block;
  std::vector<Op> ops;
  while (static_cast<int>(ops.size()) < count) {
    switch (below(9)) {
      case 0:
      case 1: ops.push_back(readOp(static_cast<uint32_t>(below(3 * B)))); break;
      case 2: ops.push_back(writeOp(static_cast<uint32_t>(below(2 * B)), uint8_t(rng()))); break;
      case 3:
        for (int64_t n = 2 + below(5); n > 0; --n)
          ops.push_back(writeOp(static_cast<uint32_t>(1 + below(B / 2)), uint8_t(rng())));
        break;
      case 4: ops.push_back(seekOp(below(10 * B) - B, SeekOrigin::Start)); break;
      case 5: ops.push_back(seekOp(below(10 * B) - 5 * B, SeekOrigin::Current)); break;
      case 6: ops.push_back(seekOp(below(7 * B) - 5 * B, SeekOrigin::End)); break;
      case 7: ops.push_back(below(20) == 0 ? cutOp(static_cast<uint32_t>(below(9 * B)))
                                           : seekOp(0, SeekOrigin::Current));
        break;
      default: ops.push_back(seekOp(below(2) == 0 ? 0x100000000 : -1, SeekOrigin::Current));
    }
  }
  return ops;
}

TEST(BufferedFile, RandomSequencesGiveWhatThePlainFileGives) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
      Twin twin(pattern(8 * SMALL_BLOCK), mode, SMALL_BLOCK);
      twin.run(randomOps(seed, SMALL_BLOCK, 600), "seed " + std::to_string(seed));
    }
  }
  Twin twin(pattern(8 * BufferedFile::BLOCK_SIZE), OpenMode::ReadWrite, BufferedFile::BLOCK_SIZE);
  twin.run(randomOps(5, BufferedFile::BLOCK_SIZE, 120), "full-size blocks");
}

// Reads of the plain file are whole, short only at the end; through the
// buffers they must stay so when the file underneath comes in pieces, in
// the middle of the file as well.
TEST(BufferedFile, ReadsStayWholeOverAFileThatComesInPieces) {
  for (uint32_t piece : {1u, 5u, SMALL_BLOCK - 1}) {
    const std::string what = "pieces of " + std::to_string(piece);
    for (const SequenceCase& c : sequenceCases()) {
      Twin twin(pattern(4 * SMALL_BLOCK), OpenMode::ReadWrite, SMALL_BLOCK, piece);
      twin.run(c.ops, what + ": " + c.name);
    }
    Twin twin(pattern(8 * SMALL_BLOCK), OpenMode::ReadOnly, SMALL_BLOCK, piece);
    twin.run(randomOps(piece, SMALL_BLOCK, 600), what + ", random");
  }
}

// The walk's block survives the compaction's reads around it: a run read
// again from behind the block, one that runs past its end, and a long read
// ahead of it go to the file beneath, and the walk's next read inside the
// block costs the file beneath nothing.
TEST(BufferedFile, ReadsAroundTheBlockLeaveItToTheWalk) {
  struct Case {
    const char* name;
    int64_t at;
    uint32_t n;
  };
  // The block read for 2 * SMALL_BLOCK begins SMALL_BLOCK / 16 in front.
  const Case cases[] = {{"behind the block", 2, 8},
                        {"just behind the block", 2 * SMALL_BLOCK - 12, 8},
                        {"into it from behind", 2 * SMALL_BLOCK - 8, 8},
                        {"out of it past its end", 3 * SMALL_BLOCK - 8, 8},
                        {"a long one ahead of it", 4 * SMALL_BLOCK, SMALL_BLOCK / 8}};
  for (const Case& c : cases) {
    FakePlatform sys;
    Bytes bytes = pattern(8 * SMALL_BLOCK);
    sys.addFile("F", bytes);
    BufferedFile file(openFile(sys, "F", OpenMode::ReadOnly), OpenMode::ReadOnly, SMALL_BLOCK);
    uint8_t got[SMALL_BLOCK] = {};
    ASSERT_EQ(file.seek(2 * SMALL_BLOCK, SeekOrigin::Start), 2 * SMALL_BLOCK);
    ASSERT_EQ(file.read(got, 4), 4);
    ASSERT_EQ(file.seek(c.at, SeekOrigin::Start), c.at);
    ASSERT_EQ(file.read(got, c.n), static_cast<int32_t>(c.n)) << c.name;
    EXPECT_TRUE(std::equal(got, got + c.n, bytes.begin() + c.at)) << c.name;
    long before = sys.operationCount();
    ASSERT_EQ(file.seek(2 * SMALL_BLOCK + 8, SeekOrigin::Start), 2 * SMALL_BLOCK + 8);
    ASSERT_EQ(file.read(got, 4), 4);
    EXPECT_EQ(sys.operationCount(), before) << c.name;
    EXPECT_TRUE(std::equal(got, got + 4, bytes.begin() + 2 * SMALL_BLOCK + 8)) << c.name;
  }
}

// A walk begun again from the front, far from the block, reads a block
// there from its second read on instead of going to the file beneath for
// every record.
TEST(BufferedFile, AWalkBegunAgainFromTheFrontReadsItsBlockOnce) {
  FakePlatform sys;
  Bytes bytes = pattern(8 * SMALL_BLOCK);
  sys.addFile("F", bytes);
  BufferedFile file(openFile(sys, "F", OpenMode::ReadOnly), OpenMode::ReadOnly, SMALL_BLOCK);
  uint8_t got[4] = {};
  ASSERT_EQ(file.seek(6 * SMALL_BLOCK, SeekOrigin::Start), 6 * SMALL_BLOCK);
  ASSERT_EQ(file.read(got, 4), 4);
  ASSERT_EQ(file.seek(0, SeekOrigin::Start), 0);
  long before = sys.operationCount();
  for (int64_t at = 0; at < 40; at += 4) {
    ASSERT_EQ(file.read(got, 4), 4);
    EXPECT_TRUE(std::equal(got, got + 4, bytes.begin() + at)) << at;
  }
  EXPECT_LE(sys.operationCount() - before, 4);
}

// ---- A write that fails when its run goes out ----

// A file of 100 bytes 'o' with "abcd" pending at 12: "ab" went out at
// once, being the first write, and "cd" waits behind it.
struct PendingRun {
  FakePlatform sys;
  std::unique_ptr<BufferedFile> file;

  PendingRun() {
    sys.addFile("F", Bytes(100, 'o'));
    file = std::make_unique<BufferedFile>(openFile(sys, "F", OpenMode::ReadWrite),
                                          OpenMode::ReadWrite, SMALL_BLOCK);
    file->seek(10, SeekOrigin::Start);
    file->write(reinterpret_cast<const uint8_t*>("ab"), 2);
    file->write(reinterpret_cast<const uint8_t*>("cd"), 2);
  }
  // The next write that reaches the fake fails.
  void failNextWrite() { sys.failNth(FileOp::Write, 2); }
  std::string onDisk() const {
    const Bytes& bytes = sys.file("F");
    return std::string(bytes.begin() + 10, bytes.begin() + 14);
  }
};

struct TriggerCase {
  const char* name;
  // Makes the run go out; true when the operation reports success.
  bool (*trigger)(File& file);
};

std::vector<TriggerCase> triggerCases() {
  static const uint8_t DATA[SMALL_BLOCK] = {};
  return {
      {"the cut", [](File& f) { return f.cut(100); }},
      {"a write elsewhere",
       [](File& f) { return f.seek(50, SeekOrigin::Start) == 50 && f.write(DATA, 1) == 1; }},
      {"a write that overfills the run",
       [](File& f) { return f.write(DATA, SMALL_BLOCK) == SMALL_BLOCK; }},
      {"a read that meets the run",
       [](File& f) {
         uint8_t got[4];
         return f.seek(12, SeekOrigin::Start) == 12 && f.read(got, 4) == 4;
       }},
  };
}

TEST(BufferedFile, FailureOfAPendingRunIsTheFailureOfWhatMadeItGoOut) {
  for (const TriggerCase& c : triggerCases()) {
    PendingRun run;
    EXPECT_EQ(run.onDisk(), "aboo") << c.name;
    run.failNextWrite();
    EXPECT_FALSE(c.trigger(*run.file)) << c.name;
    EXPECT_EQ(run.file->lastError(), FAKE_EIO) << c.name;
    // The run stays pending and goes out with the next try.
    EXPECT_TRUE(c.trigger(*run.file)) << c.name;
    EXPECT_EQ(run.onDisk(), "abcd") << c.name;
  }
}

TEST(BufferedFile, CloseSaysWhenItsRunCouldNotGoOut) {
  PendingRun run;
  run.failNextWrite();
  EXPECT_FALSE(run.file->close());
  EXPECT_EQ(run.file->lastError(), FAKE_EIO);

  PendingRun good;
  EXPECT_TRUE(good.file->close());
  EXPECT_EQ(good.onDisk(), "abcd");
}

// The caller is recovering: what it writes now must succeed or fail at once.
TEST(BufferedFile, AfterAFailureWritesGoStraightThrough) {
  PendingRun run;
  run.failNextWrite();
  EXPECT_FALSE(run.file->cut(100));
  ASSERT_TRUE(run.file->cut(100));
  run.file->seek(14, SeekOrigin::Start);
  run.sys.failNth(FileOp::Write, 4);
  // A failing write of the fake puts down none of its bytes.
  EXPECT_EQ(run.file->write(reinterpret_cast<const uint8_t*>("e"), 1), 0);
  EXPECT_EQ(run.file->lastError(), FAKE_EIO);
  EXPECT_EQ(run.file->write(reinterpret_cast<const uint8_t*>("e"), 1), 1);
  EXPECT_EQ(run.sys.file("F")[14], 'e');
}

// ---- Compaction through the buffers ----

// A database of many records of every kind, some of them long, with a
// fixed seed.
Bytes mixedDatabase(DbType dbType, int records, uint32_t seed) {
  static const int16_t OTHER_KINDS[] = {0, 4, Template, 6, 7, 8, -1};
  std::mt19937 rng(seed);
  FixtureWriter w(dbType, "MIXED");
  for (int i = 0; i < records; ++i) {
    uint32_t pick = rng() % 100;
    int16_t kind = pick < 45   ? int16_t{Base}
                   : pick < 80 ? int16_t{Key}
                   : pick < 92 ? int16_t{Free}
                               : OTHER_KINDS[rng() % 7];
    size_t length = kind == Base ? 20 + rng() % 400 : kind == Key ? 3 + rng() % 20 : rng() % 300;
    if (rng() % 150 == 0) length = 20000 + rng() % 45000;
    Bytes body(length);
    for (size_t j = 0; j < length; ++j) body[j] = static_cast<uint8_t>('A' + (i + j) % 26);
    w.record({kind, body, static_cast<uint32_t>(i), static_cast<uint16_t>(rng()),
              static_cast<uint16_t>(rng())});
  }
  return w.bytes();
}

std::vector<Bytes> compactionFixtures() {
  const RecordSpec a{Base, textBytes("alpha record"), 1};
  const RecordSpec f{Free, Bytes(20, 0xEE), 2};
  const RecordSpec key{Key, textBytes("KEY"), 3};
  return {
      FixtureWriter(FreeForm).bytes(),
      FixtureWriter(FreeForm).record(a).record(f).record(key).record(f).record(a).bytes(),
      FixtureWriter(FreeForm).record(4, Bytes(2, 4)).record(6, {}).record(7, Bytes(3, 7))
          .record(0, Bytes(1, 0)).record(-1, Bytes(2, 0xFF)).record(8, Bytes(5, 8))
          .record(Template, Bytes(4, 5)).bytes(),
      FixtureWriter(FreeForm).record(f).record(a).raw(Bytes(5, 0x33)).bytes(),
      FixtureWriter(NameAndAddress).record(f).record(Base, {3, 1, 0, 'A', 'n', 'n', 0}).cutShort(Key, 40, 9)
          .bytes(),
      FixtureWriter(FreeForm).record(Free, Bytes(65535, 0)).record(Base, Bytes(65535, 'x'))
          .record(f).record(Base, Bytes(60000, 'y')).bytes(),
      mixedDatabase(UserDefinedTemplate, 600, 7),
      mixedDatabase(FreeForm, 3000, 8),
  };
}

std::vector<SwitchFlags> flagSets() {
  SwitchFlags compact;
  SwitchFlags listed;
  listed.quiet = false;
  listed.showPositions = listed.showStamps = listed.dumpBaseData = true;
  SwitchFlags listedOnly = listed;
  listedOnly.compact = false;
  listedOnly.dumpTemplates = true;
  return {compact, listed, listedOnly};
}

TEST(BufferedFile, CompactionLeavesTheSameBytesAndPrintsTheSame) {
  int n = 0;
  for (const Bytes& before : compactionFixtures()) {
    for (const SwitchFlags& flags : flagSets()) {
      for (uint32_t block : {SMALL_BLOCK, BufferedFile::BLOCK_SIZE}) {
        FakeRun want = sweepOnFake({{FAKE_FILE, before}}, flags);
        FakeRun got =
            sweepOnFake({{FAKE_FILE, before}}, flags, {}, FAKE_FILE, throughBuffers(block));
        std::string what = "fixture " + std::to_string(n) + ", block " + std::to_string(block);
        EXPECT_EQ(got.out, want.out) << what;
        EXPECT_EQ(got.file(), want.file()) << what;
      }
    }
    ++n;
  }
}

// The walk takes a short read for the end of the file: over a file that
// comes in pieces, a sweep through the buffers prints and leaves what one
// over the file read whole does.
TEST(BufferedFile, SweepOverAFileThatComesInPiecesIsTheSame) {
  struct {
    uint32_t block;
    uint32_t piece;
  } sizes[] = {{SMALL_BLOCK, 5}, {BufferedFile::BLOCK_SIZE, 4093}};
  int n = 0;
  for (const Bytes& before : compactionFixtures()) {
    for (const SwitchFlags& flags : flagSets()) {
      FakeRun want = sweepOnFake({{FAKE_FILE, before}}, flags);
      for (const auto& size : sizes) {
        FakeRun got = sweepOnFake({{FAKE_FILE, before}}, flags,
                                  [&](FakePlatform& sys) { sys.setReadPiece(size.piece); },
                                  FAKE_FILE, throughBuffers(size.block));
        std::string what = "fixture " + std::to_string(n) + ", pieces of " +
                           std::to_string(size.piece);
        EXPECT_EQ(got.out, want.out) << what;
        EXPECT_EQ(got.file(), want.file()) << what;
      }
    }
    ++n;
  }
}

// Every operation on the file underneath made to fail in turn, alone and
// two in a row, with writes that fail outright or put down a few bytes: no
// record that compaction keeps is lost, the file stays a record stream (or
// its journal stays), when the output says nothing of it the file is as a
// compaction without faults leaves it, and the next run leaves that.
TEST(BufferedFile, NoFaultOfAFlushOrReadAheadLosesARecord) {
  std::vector<Bytes> fixtures = compactionFixtures();
  fixtures.push_back(mixedDatabase(UserDefinedTemplate, 40, 9));
  long runs = 0;
  for (const Bytes& before : fixtures) {
    // Small whole streams: every operation of each is failed in turn.
    if (before.size() > 16384 || !readStream(before).endsCleanly) continue;
    const FakeRun clean =
        sweepOnFake({{FAKE_FILE, before}}, {}, {}, FAKE_FILE, throughBuffers(SMALL_BLOCK));
    runs += forEverySingleAndDoubleFault(clean.operations, {0, 7}, [&](const Faults& faults) {
      const FakeRun s =
          sweepOnFake({{FAKE_FILE, before}}, {}, faults, FAKE_FILE, throughBuffers(SMALL_BLOCK));
      if (!s.has(".F.FVD.fvj")) {
        EXPECT_TRUE(readStream(s.file()).endsCleanly) << s.out;
        EXPECT_EQ(keptRecords(s.file()), keptRecords(before)) << s.out;
      }
      if (s.out == clean.out) {
        EXPECT_EQ(s.file(), clean.file()) << s.out;
      }
      EXPECT_EQ(sweepAgain(s.files, FAKE_FILE).file, clean.file()) << s.out;
    });
  }
  EXPECT_GT(runs, 500);
}

}  // namespace
}  // namespace fv::test
