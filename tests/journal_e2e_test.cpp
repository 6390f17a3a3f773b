// The built fvsweep where its journal is put to the test on a real file
// system: a disk that fills up in the middle of a compaction, a backup put
// back over a database whose compaction is pending, and a link at the
// journal's name to another database's live journal. No record is lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/format/compaction_journal.h"
#include "common/format/record.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/last_line.h"
#include "tests/support/run_tool.h"

namespace fv::test {
namespace {

namespace fs = std::filesystem;

// Room left on the small disk: enough for the journal's two slots and the
// first checkpoints' records moved into the holes of the sparse database,
// far less than all of them need.
constexpr size_t ROOM_LEFT = 2 * JOURNAL_SLOT_SPAN + 900 * 1024;
constexpr size_t DISK_SIZE = 16 * 1024 * 1024;
constexpr uint32_t DATA_RECORDS = 900;

// About 14.7 MB: 300 KB of free records, then a data record of 2,000 bytes
// and a free one of 14,000, nine hundred times. The first writes go far in
// front of what is still to be read, and the records moved fill holes: the
// database needs much more room than the journal.
Bytes spreadDatabase() {
  FixtureWriter w(FreeForm, "FULL DISK");
  for (int i = 0; i < 5; ++i) w.record(Free, Bytes(60000, 0));
  for (uint32_t i = 0; i < DATA_RECORDS; ++i) {
    Bytes body(2000);
    for (size_t k = 0; k < body.size(); ++k) body[k] = static_cast<uint8_t>('a' + (i + k) % 26);
    w.record(Base, body, i + 1).record(Free, Bytes(14000, 0));
  }
  return w.bytes();
}

// Writes the database with every free record's body left a hole: writing
// there later needs new blocks of the disk.
void writeSparse(const fs::path& path, const Bytes& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
  size_t at = FIRST_RECORD_OFFSET;
  size_t written = 0;
  while (at + RECORD_HEADER_SIZE <= bytes.size()) {
    RecordHeader header = decodeRecordHeader(std::span<const uint8_t, RECORD_HEADER_SIZE>(
        bytes.data() + at, RECORD_HEADER_SIZE));
    size_t next = at + RECORD_HEADER_SIZE + header.length;
    if (header.kind == Free) {
      ASSERT_EQ(::pwrite(fd, bytes.data() + written, at + RECORD_HEADER_SIZE - written,
                         static_cast<off_t>(written)),
                static_cast<ssize_t>(at + RECORD_HEADER_SIZE - written));
      written = next;
    }
    at = next;
  }
  ASSERT_EQ(::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written)),
            static_cast<ssize_t>(bytes.size() - written));
  ::close(fd);
}

// Fills the disk, then gives back `room` bytes of it.
void fillLeaving(const fs::path& filler, size_t room) {
  int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::vector<char> block(4096, 'f');
  off_t written = 0;
  while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
    written += static_cast<off_t>(block.size());
  ASSERT_EQ(::ftruncate(fd, written > static_cast<off_t>(room) ? written - static_cast<off_t>(room) : 0), 0);
  ::close(fd);
}

// fvsweep in the folder, its output kept outside it: on the full disk no
// file of the test's own may take the room.
ToolEnd sweepIn(const fs::path& folder, const std::string& name) {
  RunningTool run(FVSWEEP_PATH, {name}, folder, RunningTool::Output::File);
  return run.wait();
}

// A small disk of its own, mounted for the test and gone with it.
class SmallDisk {
 public:
  SmallDisk() {
    std::string options = "size=" + std::to_string(DISK_SIZE);
    mounted_ = ::mount("fvtest", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    why_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) ::umount(folder_.path().c_str());
  }
  bool mounted() const { return mounted_; }
  int why() const { return why_; }
  const fs::path& path() const { return folder_.path(); }
  Bytes read(const std::string& name) const { return folder_.read(name); }

 private:
  TempFolder folder_;
  bool mounted_ = false;
  int why_ = 0;
};

// A database that ran out of room in the middle of its compaction, with
// its journal, as fvsweep left them; and the bytes one compaction of it
// leaves on a disk with room.
struct Pending {
  Bytes before;
  Bytes compacted;
  Bytes database;
  Bytes journal;
  std::string out;
};

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::string_view(FV_TOOL_RUNNER).empty())
      GTEST_SKIP() << "the tools run through \"" FV_TOOL_RUNNER "\"";
    if (!disk_.mounted())
      GTEST_SKIP() << "no small disk could be mounted (error " << disk_.why() << "): needs root";
    pending_.before = spreadDatabase();
    TempFolder roomy;
    roomy.write("DATA.FVD", pending_.before);
    runTool(FVSWEEP_PATH, {"DATA.FVD"}, roomy.path());
    pending_.compacted = roomy.read("DATA.FVD");
  }

  // fvsweep on the full disk, and what it left there.
  ToolEnd compactOnTheFullDisk() {
    writeSparse(disk_.path() / "DATA.FVD", pending_.before);
    fillLeaving(disk_.path() / "FILLER", ROOM_LEFT);
    ToolEnd run = sweepIn(disk_.path(), "DATA.FVD");
    pending_.out = run.out;
    pending_.database = disk_.read("DATA.FVD");
    if (fs::exists(disk_.path() / ".DATA.FVD.fvj"))
      pending_.journal = disk_.read(".DATA.FVD.fvj");
    return run;
  }

  SmallDisk disk_;
  Pending pending_;
};

TEST_F(FullDisk, TheJournalStaysUntilThereIsRoomAndNoRecordIsLost) {
  ToolEnd run = compactOnTheFullDisk();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_NE(run.out.find("error code:28"), std::string::npos) << run.out;
  ASSERT_FALSE(pending_.journal.empty()) << run.out;
  EXPECT_TRUE(lastLine(run.out).starts_with("** File not compressed, error code:28: journal "
                                            ".DATA.FVD.fvj kept; run fvsweep on it again"))
      << run.out;
  // Still no room: the next run changes nothing that the journal needs.
  ToolEnd again = sweepIn(disk_.path(), "DATA.FVD");
  EXPECT_TRUE(fs::exists(disk_.path() / ".DATA.FVD.fvj")) << again.out;
  fs::remove(disk_.path() / "FILLER");
  ToolEnd finished = sweepIn(disk_.path(), "DATA.FVD");
  EXPECT_TRUE(finished.out.starts_with("Finishing the interrupted compaction of DATA.FVD\n"))
      << finished.out;
  EXPECT_TRUE(disk_.read("DATA.FVD") == pending_.compacted) << finished.out;
  EXPECT_FALSE(fs::exists(disk_.path() / ".DATA.FVD.fvj"));
}

// The user puts the database back from a backup made before the run, and
// keeps the journal: it belongs to the database that was, and is refused.
TEST_F(FullDisk, ABackupPutBackOverAPendingCompactionIsLeftAlone) {
  compactOnTheFullDisk();
  ASSERT_FALSE(pending_.journal.empty()) << pending_.out;
  TempFolder folder;
  folder.write("DATA.FVD", pending_.before);
  folder.write(".DATA.FVD.fvj", pending_.journal);
  ToolRun run = runTool(FVSWEEP_PATH, {"DATA.FVD"}, folder.path());
  EXPECT_EQ(run.out, "** the journal .DATA.FVD.fvj does not belong to DATA.FVD; both left alone **\n");
  EXPECT_TRUE(folder.read("DATA.FVD") == pending_.before);
  EXPECT_TRUE(folder.read(".DATA.FVD.fvj") == pending_.journal);
}

// A's journal name leads to B's live journal: A's run neither reads nor
// writes it, and B's own run then finishes B.
TEST_F(FullDisk, ALinkToAnotherDatabasesJournalIsNotFollowed) {
  compactOnTheFullDisk();
  ASSERT_FALSE(pending_.journal.empty()) << pending_.out;
  TempFolder folder;
  folder.write("A.FVD", pending_.before);
  folder.write("B.FVD", pending_.database);
  folder.write(".B.FVD.fvj", pending_.journal);
  fs::create_symlink(".B.FVD.fvj", folder.path() / ".A.FVD.fvj");
  ToolRun a = runTool(FVSWEEP_PATH, {"A.FVD"}, folder.path());
  EXPECT_EQ(a.out, "** the journal .A.FVD.fvj of A.FVD is a link or not a regular file; both left "
                   "alone **\n");
  EXPECT_TRUE(folder.read("A.FVD") == pending_.before);
  EXPECT_TRUE(folder.read(".B.FVD.fvj") == pending_.journal);
  ToolRun b = runTool(FVSWEEP_PATH, {"B.FVD"}, folder.path());
  EXPECT_TRUE(b.out.starts_with("Finishing the interrupted compaction of B.FVD\n")) << b.out;
  EXPECT_TRUE(folder.read("B.FVD") == pending_.compacted);
}

}  // namespace
}  // namespace fv::test
