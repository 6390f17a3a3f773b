// The exporter's main routine, above the platform it is given.
#pragma once

#include "common/platform/platform.h"

namespace fv {

struct ExportEnd {
  int status = 0;  // 0 exported, 1 damage found, 2 failed
  int stop = 0;    // the signal that stopped the run, or 0
};

ExportEnd runExport(Platform& sys, int argc, const char* const* argv);

}  // namespace fv
