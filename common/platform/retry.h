// How often a write that puts things right after a failure is tried: a
// fault of the file system that passes must not cost a record, nor leave a
// file half converted.
#pragma once

namespace fv {

constexpr int RECOVERY_ATTEMPTS = 3;

// Makes the attempt up to RECOVERY_ATTEMPTS times, calling failed() after
// each one that fails; true as soon as one succeeds.
template <typename Attempt, typename Failed>
bool retryRecovery(Attempt&& attempt, Failed&& failed) {
  for (int n = 0; n < RECOVERY_ATTEMPTS; ++n) {
    if (attempt()) return true;
    failed();
  }
  return false;
}

}  // namespace fv
