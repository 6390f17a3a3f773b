// fvexport --check: each database file read through once, nothing
// exported, every sign of damage a finding with its offset. A finding of
// damage makes the status 1; a warning (a record the scan is not sure of)
// leaves it as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/platform.h"
#include "export/command_line.h"
#include "export/messages.h"
#include "export/output_sink.h"

namespace fv {

struct Finding {
  uint32_t offset = 0;
  std::string_view code;
  bool damage = true;  // false: a warning
  std::string detail;
};

// "FILE: offset N: CODE: text" lines, or with -f jsonl one object for each
// finding and one that sums up each file.
class FindingWriter {
 public:
  // quiet (-q): nothing at all, the status alone tells.
  FindingWriter(OutputSink& sink, bool json, bool quiet) : sink_(sink), json_(json), quiet_(quiet) {}
  void finding(std::string_view file, const Finding& f);
  void summary(std::string_view file, long records, long doubtful, long unclaimed, long findings);
  // Whether a line for each file goes to standard error.
  bool summaries() const { return !quiet_; }

 private:
  OutputSink& sink_;
  bool json_;
  bool quiet_;
};

// False when the file could not be checked at all (said in messages).
bool checkFile(Platform& sys, const MatchInfo& match, FindingWriter& out, Messages& messages);

}  // namespace fv
