#include "sweep/record_handlers.h"

#include <span>

#include "common/dos_date.h"
#include "common/format.h"
#include "sweep/body_dumps.h"
#include "sweep/calendar_key.h"

namespace fv {
namespace {

void endLine(SweepContext& ctx, const RecordHeader& header) {
  if (ctx.flags.showStamps) printStamp(ctx, header);
  print(ctx.sys, "\n");
}

// Reads the whole body into the buffer, behind which a NUL ends it. The
// count of the read: equal to the length when all of it came.
int32_t readBody(File& file, const RecordHeader& header, uint8_t* buffer) {
  buffer[header.length] = 0;
  return header.length == 0 ? 0 : file.read(buffer, header.length);
}

void dumpContents(SweepContext& ctx, const RecordHeader& header, const uint8_t* buffer) {
  std::span<const uint8_t> body(buffer, header.length);
  switch (dataBodyLayout(ctx.fileHeader.dbType())) {
    case BodyLayout::Text: dumpText(ctx.sys, reinterpret_cast<const char*>(buffer)); break;
    case BodyLayout::FieldValues: dumpFieldValues(ctx.sys, body); break;
    case BodyLayout::Raw: dumpHex(ctx.sys, body); break;
  }
}

}  // namespace

bool handlerReadsBody(int16_t kind, const SwitchFlags& flags) {
  switch (kind) {
    case Key: return true;
    case Base: return !flags.quiet && flags.dumpBaseData;
    case Template: return !flags.quiet && flags.dumpTemplates;
    default: return false;
  }
}

int64_t seekOrSay(SweepContext& ctx, File& file, int64_t offset, SeekOrigin origin) {
  int64_t position = file.seek(offset, origin);
  if (position < 0) {
    ctx.seekFailed = true;
    print(ctx.sys, "** seek failed - error code:%d **\n", static_cast<int16_t>(file.lastError()));
  }
  return position;
}

void skipBody(SweepContext& ctx, File& file, const RecordHeader& header) {
  seekOrSay(ctx, file, header.length, SeekOrigin::Current);
}

void printStamp(SweepContext& ctx, const RecordHeader& header) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(header.date, &year, &month, &day);
  unpackTime(header.time, &hours, &minutes, &seconds);
  print(ctx.sys, " DATE:%02d/%02d/%02d  %02d:%02d:%02d", month, day,
        static_cast<int16_t>(year - 1900), hours, minutes, seconds);
}

void listFreeRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t*) {
  if (!ctx.flags.quiet) {
    print(ctx.sys, "FREE:%04d  id:%04lx len:%04x", header.kind, header.id, header.length);
    endLine(ctx, header);
  }
  skipBody(ctx, file, header);
}

void listBaseRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer) {
  if (ctx.flags.quiet) {
    skipBody(ctx, file, header);
    return;
  }
  print(ctx.sys, "BASE:%04x  id:%04lx len:%04x", header.kind, header.id, header.length);
  endLine(ctx, header);
  // Without a buffer the contents are left out, as a listing without -b.
  if (!ctx.flags.dumpBaseData || buffer == nullptr) {
    skipBody(ctx, file, header);
    return;
  }
  int32_t got = readBody(file, header, buffer);
  if (got == header.length) {
    dumpContents(ctx, header, buffer);
    return;
  }
  print(ctx.sys, "** could only read %x of %x bytes - error code:%d **\n",
        static_cast<uint16_t>(got), header.length, static_cast<int16_t>(file.lastError()));
  seekOrSay(ctx, file, ctx.bodyStart, SeekOrigin::Start);
  skipBody(ctx, file, header);
}

void listKeyRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer) {
  if (!ctx.flags.quiet) {
    print(ctx.sys, "KEY: %04x  id:%04lx len:%04x", header.kind, header.id, header.length);
    if (ctx.flags.showStamps) printStamp(ctx, header);
  }
  if (buffer == nullptr) {
    print(ctx.sys, " ** no memory available for key for id:%04lx**\n", header.id);
    skipBody(ctx, file, header);
    return;
  }
  if (readBody(file, header, buffer) != header.length) {
    seekOrSay(ctx, file, ctx.bodyStart, SeekOrigin::Start);
    print(ctx.sys, " ** couldn't read key value for id%04lx **\n", header.id);
    skipBody(ctx, file, header);
    return;
  }
  if (ctx.flags.quiet) return;
  if (ctx.fileHeader.dbType() == Calendar)
    printCalendarKey(ctx.sys, std::span<const uint8_t>(buffer, header.length));
  else
    print(ctx.sys, " \"%s\"\n", reinterpret_cast<const char*>(buffer));
}

void listOtherRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t*) {
  if (!ctx.flags.quiet)
    print(ctx.sys, "OTHR:%04x id:%04lx len:%04x\n", header.kind, header.id, header.length);
  skipBody(ctx, file, header);
}

}  // namespace fv
