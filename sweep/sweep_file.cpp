#include "sweep/sweep_file.h"

#include <memory>

#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/text/format.h"
#include "sweep/compactor.h"
#include "sweep/interruption.h"
#include "sweep/list_template.h"
#include "sweep/listing_line.h"
#include "sweep/record_handlers.h"
#include "sweep/resume_compaction.h"

namespace fv {
namespace {

RecordHandler handlerFor(int16_t kind) {
  switch (kind) {
    case Base: return listBaseRecord;
    case Key: return listKeyRecord;
    case Free: return listFreeRecord;
    case Template: return listTemplateRecord;
    default: return listOtherRecord;
  }
}

// Without branches: the kinds follow each other in no order a branch
// predictor could learn, and a miss on every few records costs a walk of a
// million records more than all its counting.
void count(RecordCounts& counters, const RecordHeader& header) {
  bool base = header.kind == Base;
  bool key = header.kind == Key;
  bool free = header.kind == Free;
  counters.base += base;
  counters.key += key;
  counters.free += free;
  counters.other += !base && !key && !free;
  counters.freeSpace += free ? header.length : 0;
}

void printFileLines(SweepContext& ctx, const MatchInfo& match) {
  print(ctx.sys, " \n");
  print(ctx.sys, "Processing Folvex file:%s  Name:%s\n", match.name, ctx.fileHeader.name());
  print(ctx.sys, "Type:");
  print(ctx.sys, "%s\n", databaseTypeText(ctx.fileHeader.dbType()));
}

// Lists the record at the cursor. A key held in the read-ahead block is
// handed on in place, without a copy.
void listRecord(SweepContext& ctx, RecordCursor& cursor) {
  const RecordHeader& header = cursor.header();
  size_t bufferSize = static_cast<size_t>(header.length) + 1;
  uint8_t* buffer = nullptr;
  bool keyInPlace = header.kind == Key && cursor.bodyInMemory();
  if (handlerReadsBody(header.kind, ctx.flags) && !keyInPlace)
    buffer = static_cast<uint8_t*>(ctx.sys.allocate(bufferSize));
  handlerFor(header.kind)(ctx, cursor, buffer);
  if (buffer != nullptr) ctx.sys.release(buffer, bufferSize);
}

// Lists (when asked to) and compacts the record at the cursor. A quiet run
// prints nothing, and its handlers read only a key that the read-ahead
// block does not hold, to say when that read fails: for a record whose
// body the block holds, most records of a compaction, the call is skipped.
void sweepRecord(SweepContext& ctx, RecordCursor& cursor, Compactor& compactor) {
  if (!ctx.flags.quiet || !cursor.bodyInMemory()) listRecord(ctx, cursor);
  if (staysInFile(cursor.header().kind))
    compactor.keepRecord();
  else
    compactor.dropRecord();
}

// The walk ended because the user asked to stop.
constexpr int WALK_INTERRUPTED = -2;

// Walks the records from offset 48 to the end of the stream. Gives the count
// of the bytes of a partial header that ended the walk: 0 at a clean end, 1
// to 11 for a partial header, -1 when the file failed; or WALK_INTERRUPTED.
int walkRecords(SweepContext& ctx, RecordCursor& cursor, RecordCounts& counters,
                Compactor& compactor) {
  for (;;) {
    if (ctx.sys.stopRequested() != 0) return WALK_INTERRUPTED;
    if (ctx.flags.showPositions && !ctx.flags.quiet) {
      ctx.position = static_cast<uint32_t>(cursor.nextPosition());
      ctx.positionPending = true;
    }
    StreamStep step = cursor.next();
    if (step != StreamStep::Record && step != StreamStep::BodyCutShort) printPendingPosition(ctx);
    switch (step) {
      case StreamStep::Record:
      case StreamStep::BodyCutShort: break;
      case StreamStep::End: return 0;
      case StreamStep::PartialHeader: return cursor.partialBytes();
      case StreamStep::SeekFailed:
        print(ctx.sys, "** seek failed - error code:%d **\n", static_cast<int16_t>(cursor.lastError()));
        [[fallthrough]];
      case StreamStep::ReadFailed:
        // A failed read says nothing about what lies behind it: keep it all.
        compactor.stopAt(cursor.position());
        return -1;
    }
    count(counters, cursor.header());
    sweepRecord(ctx, cursor, compactor);
    ++counters.total;
  }
}

// A file too long for 32-bit positions is refused before anything reads
// it: its records could not all be reached.
bool findLength(Platform& sys, File& file, const MatchInfo& match, int64_t& length) {
  FileExtent extent = findExtent(file);
  length = extent.length;
  if (extent.tooLarge)
    print(sys, "%s is too large for a Folvex file; left alone\n", match.name);
  else if (length < 0)
    print(sys, "** finding the end of %s failed - error code:%d; left alone **\n", match.name,
          static_cast<int16_t>(extent.error));
  return length >= 0;
}

void printTotals(SweepContext& ctx, const RecordCounts& c) {
  ListingLine line(ctx.sys);
  appendTotals(line, c);
}

}  // namespace

FileEnd sweepFile(Platform& sys, const SwitchFlags& flags, const MatchInfo& match) {
  OpenError error = OpenError::None;
  std::unique_ptr<File> file =
      sys.openFile(match.path, flags.compact ? OpenMode::ReadWrite : OpenMode::ReadOnly, error);
  if (error == OpenError::InUse) {
    print(sys, "%s is in use by another program; left alone\n", match.name);
    return FileEnd::Finished;
  }
  if (!file) {
    print(sys, "Couldn't open %s\n", match.name);
    return FileEnd::Finished;
  }
  int64_t length = 0;
  if (!findLength(sys, *file, match, length)) return FileEnd::Finished;
  switch (resumeCompaction(sys, flags, *file, match)) {
    case Resumption::None: break;
    case Resumption::Finished:
      if (!findLength(sys, *file, match, length)) return FileEnd::Finished;
      break;
    case Resumption::LeftAlone: return FileEnd::Finished;
    case Resumption::Interrupted: return FileEnd::StopSaid;
  }
  SweepContext ctx{sys, flags, {}};
  RecordHeader header;
  if (file->seek(0, SeekOrigin::Start) != 0 || !readFileHeader(*file, header, ctx.fileHeader)) {
    print(sys, "%s is not a Folvex file\n", match.name);
    file->close();
    return FileEnd::Finished;
  }
  print(sys, "Reading....\n");
  RecordCursor cursor(*file, length);
  Compactor compactor(sys, *file, cursor, flags.compact, match.path, match.name);
  printFileLines(ctx, match);

  RecordCounts counters;
  int ended = walkRecords(ctx, cursor, counters, compactor);
  if (ended == WALK_INTERRUPTED) {
    compactor.interrupt();
    sayInterrupted(sys, match, compactor.state());
    file->close();
    return FileEnd::StopSaid;
  }
  if (ended != 0) print(sys, "** WARNING: %d bytes not read **\n", static_cast<int16_t>(ended));
  if (flags.showPositions && !flags.quiet) print(sys, "EOF\n");
  printTotals(ctx, counters);
  CompactionOutcome outcome = compactor.finish();
  if (outcome.compressed)
    print(sys, "File compressed: %lu bytes saved\n", outcome.savedBytes);
  else
    sayNotCompressed(sys, outcome);
  if (!file->close())
    print(sys, "** couldn't close %s - error code:%d **\n", match.name,
          static_cast<int16_t>(file->lastError()));
  return FileEnd::Finished;
}

}  // namespace fv
