#include "sweep/record_handlers.h"

#include <cstring>
#include <span>

#include "common/text/format.h"
#include "sweep/body_dumps.h"
#include "sweep/calendar_key_line.h"
#include "sweep/listing_line.h"

namespace fv {
namespace {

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

// A body held in memory is behind the walk already.
void skipBody(SweepContext& ctx, File& file, const RecordHeader& header) {
  if (!ctx.bodyHeld) seekOrSay(ctx, file, header.length, SeekOrigin::Current);
}

int32_t readBody(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer) {
  buffer[header.length] = 0;
  if (header.length == 0) return 0;
  if (!ctx.bodyHeld) return file.read(buffer, header.length);
  std::memcpy(buffer, ctx.heldBody.data(), header.length);
  return header.length;
}

void startRecordLine(SweepContext& ctx, ListingLine& line, RecordTag tag,
                     const RecordHeader& header) {
  if (ctx.positionPending) appendPosition(line, ctx.position);
  ctx.positionPending = false;
  appendRecordLine(line, tag, header);
}

void printRecordLine(SweepContext& ctx, RecordTag tag, const RecordHeader& header) {
  ListingLine line(ctx.sys);
  startRecordLine(ctx, line, tag, header);
  if (ctx.flags.showStamps) printStamp(line, header);
  line.character('\n');
}

void printPendingPosition(SweepContext& ctx) {
  if (!ctx.positionPending) return;
  ListingLine line(ctx.sys);
  appendPosition(line, ctx.position);
  ctx.positionPending = false;
}

void listFreeRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t*) {
  if (!ctx.flags.quiet) {
    printRecordLine(ctx, RecordTag::Free, header);
  }
  skipBody(ctx, file, header);
}

void listBaseRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer) {
  if (ctx.flags.quiet) {
    skipBody(ctx, file, header);
    return;
  }
  printRecordLine(ctx, RecordTag::Base, header);
  // Without a buffer the contents are left out, as a listing without -b.
  if (!ctx.flags.dumpBaseData || buffer == nullptr) {
    skipBody(ctx, file, header);
    return;
  }
  int32_t got = readBody(ctx, file, header, buffer);
  if (got == header.length) {
    dumpContents(ctx, header, buffer);
    return;
  }
  print(ctx.sys, "** could only read %x of %x bytes - error code:%d **\n",
        static_cast<uint16_t>(got), header.length, static_cast<int16_t>(file.lastError()));
  seekOrSay(ctx, file, ctx.bodyStart, SeekOrigin::Start);
  skipBody(ctx, file, header);
}

// The KEY line is built whole and written once its key has been read; what
// goes wrong before that is said behind what the line has so far.
void listKeyRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer) {
  ListingLine line(ctx.sys);
  if (!ctx.flags.quiet) {
    startRecordLine(ctx, line, RecordTag::Key, header);
    if (ctx.flags.showStamps) printStamp(line, header);
  }
  if (buffer == nullptr) {
    line.text(" ** no memory available for key for id:").hex(header.id, 4).text("**\n");
    line.flush();
    skipBody(ctx, file, header);
    return;
  }
  if (readBody(ctx, file, header, buffer) != header.length) {
    line.flush();
    seekOrSay(ctx, file, ctx.bodyStart, SeekOrigin::Start);
    print(ctx.sys, " ** couldn't read key value for id%04lx **\n", header.id);
    skipBody(ctx, file, header);
    return;
  }
  if (ctx.flags.quiet) return;
  if (ctx.fileHeader.dbType() == Calendar)
    printCalendarKey(line, std::span<const uint8_t>(buffer, header.length));
  else
    appendKeyText(line, reinterpret_cast<const char*>(buffer));
}

void listOtherRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t*) {
  // Kinds of no known use print no stamps.
  if (!ctx.flags.quiet) {
    ListingLine line(ctx.sys);
    startRecordLine(ctx, line, RecordTag::Other, header);
    line.character('\n');
  }
  skipBody(ctx, file, header);
}

}  // namespace fv
