// The cleaner's main routine, above the platform it is given.
#pragma once

#include "common/platform/platform.h"

namespace fv {

// The signal that stopped the run, or 0. A signal that comes after the
// run's last look is not taken: the work is done by then.
int runSweep(Platform& sys, int argc, const char* const* argv);

}  // namespace fv
