// Standard output's buffering: what reaches the system, and when.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/platform/standard_output.h"

namespace fv {
namespace {

struct Sink {
  std::vector<std::string> writes;
  StandardOutput::RawWrite raw() {
    return [this](const char* data, size_t n) {
      writes.emplace_back(data, n);
      return true;
    };
  }
};

TEST(StandardOutput, TerminalGetsEveryWriteAtOnce) {
  Sink sink;
  StandardOutput out(true, sink.raw());
  out.write("a");
  out.write("bc");
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"a", "bc"}));
  out.flush();
  EXPECT_EQ(sink.writes.size(), 2u);
}

TEST(StandardOutput, RedirectedOutputIsGatheredInOrder) {
  Sink sink;
  StandardOutput out(false, sink.raw());
  out.write("a");
  out.write("bc");
  EXPECT_TRUE(sink.writes.empty());
  std::string big(70000, 'x');
  out.write(big);  // too large to gather: what was pending goes first
  out.write("d");
  out.flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"abc", big, "d"}));
  out.flush();
  EXPECT_EQ(sink.writes.size(), 3u);
}

TEST(StandardOutput, AFullBufferGoesOutBeforeItOverflows) {
  Sink sink;
  StandardOutput out(false, sink.raw());
  std::string line(1000, 'l');
  for (int i = 0; i < 70; ++i) out.write(line);
  out.flush();
  std::string all;
  for (const std::string& w : sink.writes) {
    EXPECT_LE(w.size(), 65536u);
    all += w;
  }
  EXPECT_EQ(all.size(), 70000u);
  EXPECT_GE(sink.writes.size(), 2u);
}

// Room written in place goes out as a write of the same bytes would: at
// once on a terminal, gathered in order otherwise.
TEST(StandardOutput, RoomWrittenInPlaceGoesOutAsAWriteWould) {
  for (bool toTerminal : {true, false}) {
    Sink sink;
    StandardOutput out(toTerminal, sink.raw());
    out.write("a");
    char* p = out.reserve(3);
    std::memcpy(p, "bcd", 3);
    out.commit(p + 2);
    out.write("e");
    std::vector<std::string> atOnce{"a", "bc", "e"};
    EXPECT_EQ(sink.writes, toTerminal ? atOnce : std::vector<std::string>{});
    out.flush();
    EXPECT_EQ(sink.writes, toTerminal ? atOnce : std::vector<std::string>{"abce"});
  }
}

// Room asked for where too little is left: what is pending goes out first.
TEST(StandardOutput, RoomTooLargeForWhatIsLeftComesAfterWhatIsPending) {
  Sink sink;
  StandardOutput out(false, sink.raw());
  std::string pending(65000, 'p');
  out.write(pending);
  char* p = out.reserve(1000);
  std::memset(p, 'r', 1000);
  out.commit(p + 1000);
  out.flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{pending, std::string(1000, 'r')}));
}

// A reader that has gone away takes nothing more: after the first failed
// write nothing reaches the system, neither on a terminal nor redirected.
TEST(StandardOutput, AfterAFailedWriteTheRestIsDropped) {
  for (bool toTerminal : {true, false}) {
    std::vector<std::string> tried;
    StandardOutput out(toTerminal, [&](const char* data, size_t n) {
      tried.emplace_back(data, n);
      return tried.size() < 2;
    });
    out.write("one");
    out.flush();
    EXPECT_FALSE(out.broken());
    out.write("two");
    out.flush();
    EXPECT_TRUE(out.broken());
    out.write("three");
    out.write(std::string(70000, 'x'));
    out.flush();
    EXPECT_EQ(tried, (std::vector<std::string>{"one", "two"})) << "terminal: " << toTerminal;
  }
}

}  // namespace
}  // namespace fv
