#include "common/format.h"
#include "sweep/record_handlers.h"

namespace fv {

void listTemplateRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t*) {
  if (!ctx.flags.quiet) {
    print(ctx.sys, "TEMP:%04x  id:%04lx len:%04x", header.kind, header.id, header.length);
    if (ctx.flags.showStamps) printStamp(ctx, header);
    print(ctx.sys, "\n");
  }
  skipBody(ctx, file, header);
}

}  // namespace fv
