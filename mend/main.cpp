#include "common/platform.h"
#include "mend/mend_command.h"

int main(int argc, char** argv) {
  fv::Platform& sys = fv::hostPlatform();
  fv::runMend(sys, argc, argv);
  sys.flushOut();
  return 0;
}
