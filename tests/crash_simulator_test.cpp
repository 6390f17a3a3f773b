// The crash simulator itself: what it may and may not leave.
#include <gtest/gtest.h>

#include "tests/support/crash_simulator.h"

namespace fv::test {
namespace {

FileChange change(FileOp op, const std::string& path, uint64_t offset = 0, Bytes bytes = {}) {
  return {op, path, offset, std::move(bytes)};
}

// A journal made and synced, a database write synced, then one not synced.
std::vector<FileChange> log() {
  return {change(FileOp::Create, "d/.J"),       change(FileOp::Write, "d/.J", 0, Bytes(10, 'j')),
          change(FileOp::SyncFolder, "d/.J"),   change(FileOp::Write, "d/DB", 0, Bytes(8192, 'a')),
          change(FileOp::Sync, "d/DB"),         change(FileOp::Write, "d/DB", 1000, Bytes(2000, 'b')),
          change(FileOp::Remove, "d/.J")};
}

TEST(CrashSimulator, StatesHoldEveryPrefixAndTornWritesButNeverLoseWhatWasSynced) {
  std::map<std::string, Bytes> before{{"d/DB", Bytes(8192, '.')}};
  std::vector<CrashState> states = crashStates(before, log(), 1);
  bool tornAtPage = false, journalUnmade = false, halfSectorsKept = false, journalBack = false;
  for (const CrashState& s : states) {
    const Bytes& db = s.files.at("d/DB");
    ASSERT_EQ(db.size(), 8192u) << s.what;
    bool firstWriteDone = db[0] == 'a';
    // A page-bound cut of the first write: the first page new, the second old.
    if (db[0] == 'a' && db[5000] == '.') tornAtPage = true;
    if (s.what.rfind("power lost", 0) == 0) {
      bool afterSync = s.what.find("change 5 ") != std::string::npos ||
                       s.what.find("change 6 ") != std::string::npos ||
                       s.what.find("change 7 ") != std::string::npos;
      if (afterSync) {
        EXPECT_TRUE(firstWriteDone && db[4000] != '.') << s.what;
      }
      if (!s.files.count("d/.J") && !afterSync) journalUnmade = true;
      if (afterSync && db[1000] == 'b' && db[1600] == 'a') halfSectorsKept = true;
      if (s.files.count("d/.J") && s.what.find("change 7 ") != std::string::npos) journalBack = true;
    }
  }
  EXPECT_TRUE(tornAtPage);
  EXPECT_TRUE(journalUnmade);
  EXPECT_TRUE(halfSectorsKept);
  EXPECT_TRUE(journalBack);
}

}  // namespace
}  // namespace fv::test
