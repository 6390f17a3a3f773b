/*
 * Runs the sweep on the host platform, then flushes its output.
 */
#include "common/platform.h"
#include "sweep/sweep_command.h"

int main(int argc, char** argv) {
  fv::Platform& sys = fv::hostPlatform();
  fv::runSweep(sys, argc, argv);
  sys.flushOut();
  return 0;
}
