/*
 * Words what a compaction has to say when something goes wrong: one function turns a guard fault
 * into a line, the other picks the closing line from the state of the outcome. Faults that differ
 * only in the name of the failed step share sayStopped. These functions only print; they leave the
 * outcome as it is.
 */
#include "sweep/compaction_messages.h"

#include "common/text/format.h"

namespace fv {
namespace {

void sayStopped(Platform& sys, const char* step, int error) {
  print(sys, "** %s failed - error code:%d; compaction stopped **\n", step,
        static_cast<int16_t>(error));
}

}  // namespace

void sayGuardFault(Platform& sys, GuardFault fault, int error, const std::string& name,
                   const std::string& journalName) {
  // Only the low 16 bits of the code are shown: 65,537 would print as 1.
  auto code = static_cast<int16_t>(error);
  // There is no default: a fault without a case of its own falls through the switch and prints
  // nothing, so a new GuardFault needs a case here.
  switch (fault) {
    case GuardFault::None: return;
    case GuardFault::FindingTheEnd:
      print(sys, "** finding the end of %s failed - error code:%d; left as it was **\n", name,
            code);
      return;
    case GuardFault::MakingTheJournal:
      print(sys, "** couldn't make the journal %s - error code:%d; %s left as it was **\n",
            journalName, code, name);
      return;
    case GuardFault::MakingItDurable:
      print(sys, "** couldn't make the journal %s durable; %s left as it was **\n", journalName,
            name);
      return;
    case GuardFault::SyncingTheFile: return sayStopped(sys, "syncing the file", error);
    case GuardFault::ReadingTheFile: return sayStopped(sys, "reading the file", error);
    case GuardFault::WritingTheJournal: return sayStopped(sys, "writing the journal", error);
    case GuardFault::FinalSync:
      print(sys, "** syncing the file failed - error code:%d **\n", code);
      return;
    case GuardFault::RemovingTheJournal:
      print(sys, "** couldn't remove the journal %s; the next run of fvsweep removes it **\n",
            journalName);
      return;
  }
}

void sayNotCompressed(Platform& sys, const CompactionOutcome& outcome) {
  // When damageSaid is set, a line has already named the place, and this one would repeat it.
  // Moving and Untouched match neither test, so they end without a line.
  if (outcome.state == CompactionState::Stopped && !outcome.damageSaid)
    print(sys, "** File not compressed: compaction stopped at %06lx **\n", outcome.stopPosition);
  if (outcome.state == CompactionState::Pending)
    print(sys, "** File not compressed, error code:%d: journal %s kept; run fvsweep on it again "
          "when the disk has room or the fault is gone **\n",
          static_cast<int16_t>(outcome.error), outcome.journalName);
}

}  // namespace fv
