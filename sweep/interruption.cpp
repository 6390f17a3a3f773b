/*
 * Prints the single closing line for a file whose handling the user stopped, choosing its wording
 * by compaction state: Stopped and Pending both tell the user to run fvsweep again, while Moving
 * and Untouched share one message.
 */
#include "sweep/interruption.h"

#include "common/text/format.h"

namespace fv {

void sayInterrupted(Platform& sys, const MatchInfo& match, CompactionState state) {
  switch (state) {
    case CompactionState::Moving:
    case CompactionState::Untouched:
      print(sys, "** Interrupted: %s left as it was **\n", match.name);
      return;
    case CompactionState::Stopped:
      print(sys, "** Interrupted: %s partly compressed, every record kept; run fvsweep on it "
            "again to finish **\n", match.name);
      return;
    case CompactionState::Pending:
      print(sys, "** Interrupted: %s not finished; run fvsweep on it again to finish the "
            "compaction **\n", match.name);
      return;
  }
}

}  // namespace fv
