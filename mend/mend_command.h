// The converter's main routine, above the platform it is given.
#pragma once

#include "common/platform.h"

namespace fv {

void runMend(Platform& sys, int argc, const char* const* argv);

}  // namespace fv
