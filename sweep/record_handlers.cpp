#include "sweep/record_handlers.h"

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

int32_t readBody(RecordCursor& record, uint8_t* buffer) {
  buffer[record.header().length] = 0;
  return record.readBody(buffer);
}

// In one piece of room: the fields are written one behind the other.
void startRecordLine(SweepContext& ctx, ListingLine& line, RecordTag tag,
                     const RecordHeader& header) {
  char* p = line.reserve(POSITION_ROOM + RECORD_FIELDS_ROOM + STAMP_ROOM);
  if (ctx.positionPending) p = putPosition(p, ctx.position);
  ctx.positionPending = false;
  p = putRecordFields(p, tag, header);
  // Kinds of no known use print no stamps.
  if (ctx.flags.showStamps && tag != RecordTag::Other) p = putStamp(p, header);
  line.commit(p);
}

void printRecordLine(SweepContext& ctx, RecordTag tag, const RecordHeader& header) {
  ListingLine line(ctx.sys);
  startRecordLine(ctx, line, tag, header);
  line.character('\n');
}

void printPendingPosition(SweepContext& ctx) {
  if (!ctx.positionPending) return;
  ListingLine line(ctx.sys);
  appendPosition(line, ctx.position);
  ctx.positionPending = false;
}

void listFreeRecord(SweepContext& ctx, RecordCursor& record, uint8_t*) {
  if (!ctx.flags.quiet) printRecordLine(ctx, RecordTag::Free, record.header());
}

void listBaseRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer) {
  if (ctx.flags.quiet) return;
  const RecordHeader& header = record.header();
  printRecordLine(ctx, RecordTag::Base, header);
  // Without a buffer the contents are left out, as a listing without -b.
  if (!ctx.flags.dumpBaseData || buffer == nullptr) return;
  int32_t got = readBody(record, buffer);
  if (got == header.length) {
    dumpContents(ctx, header, buffer);
    return;
  }
  print(ctx.sys, "** could only read %x of %x bytes - error code:%d **\n",
        static_cast<uint16_t>(got), header.length, static_cast<int16_t>(record.lastError()));
}

// The KEY line is built whole and written once its key is at hand; what
// goes wrong before that is said behind what the line has so far. A key
// that the read-ahead block holds is taken from there, and needs no buffer.
void listKeyRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer) {
  const RecordHeader& header = record.header();
  ListingLine line(ctx.sys);
  if (!ctx.flags.quiet) startRecordLine(ctx, line, RecordTag::Key, header);
  std::span<const uint8_t> key = record.body();
  if (!record.bodyInMemory()) {
    if (buffer == nullptr) {
      line.text(" ** no memory available for key for id:").hex(header.id, 4).text("**\n");
      return;
    }
    if (readBody(record, buffer) != header.length) {
      line.flush();
      print(ctx.sys, " ** couldn't read key value for id%04lx **\n", header.id);
      return;
    }
    key = std::span<const uint8_t>(buffer, header.length);
  }
  if (ctx.flags.quiet) return;
  if (ctx.fileHeader.dbType() == Calendar)
    printCalendarKey(line, key);
  else
    appendKeyText(line, key);
}

void listOtherRecord(SweepContext& ctx, RecordCursor& record, uint8_t*) {
  if (!ctx.flags.quiet) printRecordLine(ctx, RecordTag::Other, record.header());
}

}  // namespace fv
