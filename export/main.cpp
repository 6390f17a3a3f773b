/*
 * Runs the export and flushes standard output before ending by signal or status.
 */
#include "common/platform/platform.h"
#include "export/export_command.h"

int main(int argc, char** argv) {
  fv::Platform& sys = fv::hostPlatform();
  fv::ExportEnd end = fv::runExport(sys, argc, argv);
  sys.flushOut();
  if (end.stop != 0) sys.endBySignal(end.stop);
  return end.status;
}
