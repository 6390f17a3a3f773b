// fvexport stopped by a signal at every file operation of a run: the file
// -o names keeps what it held (or, when the stop came as the export was put
// in place, holds all of it), no temporary file stays, nothing is said of
// counts that were never reached, and the run ends by the signal. On
// standard output the export ends where the stop came, never as a whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "common/format/calendar_key.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "export/export_command.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixture_writer.h"

namespace fv::test {
namespace {

// Appointments enough for several reads of the file and several writes of
// the export, and a key before its text.
Bytes calendar() {
  FixtureWriter w(Calendar, "DIARY");
  const uint16_t date = packDate(1994, 3, 10);
  const uint16_t time = packTime(8, 0, 0);
  for (uint32_t n = 1; n <= 3000; ++n) {
    Bytes slot = {Slot, 0, 14, static_cast<uint8_t>(1 + n % 12), static_cast<uint8_t>(1 + n % 28), 0,
                  9, static_cast<uint8_t>(n % 60), 'a'};
    std::string text = "Appointment " + std::to_string(n) + ": see Dr. Lee, bring the forms";
    if (n % 7 == 0) w.record({Key, slot, n, date, time});
    w.record({Base, textBytes(text), n, date, time});
    if (n % 7 != 0) w.record({Key, slot, n, date, time});
  }
  return w.bytes();
}

struct StoppedRun {
  ExportEnd end;
  std::string out;
  std::string err;
  FakePlatform sys;
};

void exportStoppedAt(StoppedRun& run, const Bytes& file, std::vector<const char*> args, long operation) {
  run.sys.addFile("F.FVD", file);
  run.sys.addFile("OUT", {'o', 'l', 'd'});
  if (operation > 0) run.sys.requestStopAtOperation(operation, SIGTERM);
  args.insert(args.begin(), "fvexport");
  args.push_back("F.FVD");
  run.end = runExport(run.sys, static_cast<int>(args.size()), args.data());
  run.out = run.sys.out();
  run.err = run.sys.err();
}

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Stops at this many of a run's file operations, spread evenly, come in
// every phase of it: reading, writing the output, putting it in place.
constexpr long SAMPLED_STOPS = 40;

TEST(ExportStop, TheOutputFileIsLeftAsItWasOrWholeAndTheRunEndsByTheSignal) {
  const Bytes file = calendar();
  const std::vector<std::vector<const char*>> formats = {
      {"-f", "csv"}, {"-f", "jsonl", "-i", "keys"}, {"-f", "ics"}, {"-f", "xlsx"}};
  for (const auto& format : formats) {
    std::vector<const char*> args = format;
    args.insert(args.end(), {"-o", "OUT"});
    StoppedRun whole;
    exportStoppedAt(whole, file, args, 0);
    ASSERT_EQ(whole.end.status, 0) << whole.err;
    const std::string complete = textOf(whole.sys.file("OUT"));
    const long operations = whole.sys.operationCount();
    for (long operation = 1; operation <= operations; operation += operations / SAMPLED_STOPS) {
      StoppedRun run;
      exportStoppedAt(run, file, args, operation);
      EXPECT_EQ(run.end.stop, SIGTERM) << format[1] << " at " << operation;
      std::string left = textOf(run.sys.file("OUT"));
      EXPECT_TRUE(left == "old" || left == complete) << format[1] << " at " << operation << ": "
                                                     << left.substr(0, 80);
      EXPECT_EQ(run.sys.snapshot().size(), 2u) << format[1] << " at " << operation;
      // The counts are said once a file is exported, and only then.
      EXPECT_TRUE(run.err.empty() || run.err == whole.err) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
}

// A disk that fills up at any write of the workbook: the file -o names
// keeps what it held, the temporary file is gone, and the run says why.
TEST(ExportStop, AFullDiskMidWorkbookLeavesTheOutputAsItWas) {
  const Bytes file = calendar();
  const std::vector<const char*> args = {"-f", "xlsx", "-o", "OUT"};
  StoppedRun whole;
  exportStoppedAt(whole, file, args, 0);
  ASSERT_EQ(whole.end.status, 0) << whole.err;
  const long operations = whole.sys.operationCount();
  int failed = 0;
  for (long operation = 1; operation <= operations; operation += operations / SAMPLED_STOPS) {
    StoppedRun run;
    run.sys.failWritesOfFrom(".OUT.part", operation);
    run.sys.setFailureCode(ENOSPC);
    exportStoppedAt(run, file, args, 0);
    if (run.end.status == 0) continue;  // no write of the workbook came at or after it
    ++failed;
    EXPECT_EQ(run.end.status, 2) << "at " << operation;
    EXPECT_EQ(textOf(run.sys.file("OUT")), "old") << "at " << operation;
    EXPECT_EQ(run.sys.snapshot().size(), 2u) << "at " << operation;
    EXPECT_NE(run.err.find("fvexport: OUT: cannot be written: "), std::string::npos) << run.err;
  }
  EXPECT_GT(failed, SAMPLED_STOPS / 4);
}

TEST(ExportStop, OnStandardOutputTheCalendarIsNeverEnded) {
  const Bytes file = calendar();
  StoppedRun whole;
  exportStoppedAt(whole, file, {"-f", "ics"}, 0);
  ASSERT_TRUE(whole.out.ends_with("END:VCALENDAR\r\n"));
  const long operations = whole.sys.operationCount();
  for (long operation = 1; operation <= operations; operation += operations / SAMPLED_STOPS) {
    StoppedRun run;
    exportStoppedAt(run, file, {"-f", "ics"}, operation);
    EXPECT_EQ(run.end.stop, SIGTERM) << "at " << operation;
    EXPECT_FALSE(run.out.ends_with("END:VCALENDAR\r\n")) << "at " << operation;
    EXPECT_LT(run.out.size(), whole.out.size());
    EXPECT_EQ(run.err, "") << "at " << operation;
  }
}

}  // namespace
}  // namespace fv::test
