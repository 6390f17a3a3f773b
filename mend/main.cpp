/*
 * Runs the converter against the host platform.
 */
#include "common/platform/platform.h"
#include "mend/mend_command.h"

int main(int argc, char** argv) {
  fv::Platform& sys = fv::hostPlatform();
  int stop = fv::runMend(sys, argc, argv);
  // Output goes out before a signal can end the process.
  sys.flushOut();
  if (stop != 0) sys.endBySignal(stop);
  return 0;
}
