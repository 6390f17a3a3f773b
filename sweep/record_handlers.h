// The record handlers of the cleaner's walk, one per record kind (the one
// for template records is in list_template.h).
//
// A handler is called with a buffer of length + 1 bytes, or none when it
// could not be had, and with the body either in the file, which is then
// positioned at the body's start, or held in memory (ctx.bodyHeld), which
// it takes from there. A body in the file is left behind on every path:
// the file is right behind it, at the body start + length. A body held in
// memory leaves the file where it was. A handler never changes the header
// and may leave anything in the buffer: the copy step reads the body again
// from the file.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/format/record.h"
#include "common/platform/platform.h"
#include "sweep/listing_line.h"
#include "sweep/sweep_context.h"

namespace fv {

using RecordHandler = void (*)(SweepContext& ctx, File& file, const RecordHeader& header,
                               uint8_t* buffer);

void listFreeRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer);
void listBaseRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer);
void listKeyRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer);
void listOtherRecord(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer);

// Whether the handler for kind reads the body into its buffer under these
// switches. The others are given no buffer: a million records should not
// cost a million trips to the heap for buffers nobody reads.
bool handlerReadsBody(int16_t kind, const SwitchFlags& flags);

// Seeks `length` bytes forward from the body start. A seek that fails is
// said; the walk itself goes on at the next record's position.
void skipBody(SweepContext& ctx, File& file, const RecordHeader& header);
// Reads the whole body into the buffer, behind which a NUL ends it. The
// count of the read: equal to the length when all of it came.
int32_t readBody(SweepContext& ctx, File& file, const RecordHeader& header, uint8_t* buffer);

// Seeks as asked, and says so when the file fails.
int64_t seekOrSay(SweepContext& ctx, File& file, int64_t offset, SeekOrigin origin);

// The record's line as far as its length, behind the position when one is
// pending; every handler that lists a record starts with it.
void startRecordLine(SweepContext& ctx, ListingLine& line, RecordTag tag,
                     const RecordHeader& header);
// The record's whole line, with its stamps under -t, in one write.
void printRecordLine(SweepContext& ctx, RecordTag tag, const RecordHeader& header);

// Prints the pending position, if any, on its own.
void printPendingPosition(SweepContext& ctx);

}  // namespace fv
