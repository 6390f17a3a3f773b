// The record handlers of the cleaner's walk, one per record kind (the one
// for template records is in list_template.h).
//
// A handler is called with the record cursor at the record and a buffer of
// length + 1 bytes, or none when it could not be had. It takes the header
// and, when it lists the body, the body from the cursor, which owns the
// file's position: a handler never moves the file, and a body it does not
// read needs no skipping. It may leave anything in the buffer: the copy
// step reads the body again from the file.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/platform/platform.h"
#include "sweep/listing_line.h"
#include "sweep/sweep_context.h"

namespace fv {

using RecordHandler = void (*)(SweepContext& ctx, RecordCursor& record, uint8_t* buffer);

void listFreeRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer);
void listBaseRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer);
void listKeyRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer);
void listOtherRecord(SweepContext& ctx, RecordCursor& record, uint8_t* buffer);

// Whether the handler for kind reads the body into its buffer under these
// switches. The others are given no buffer: a million records should not
// cost a million trips to the heap for buffers nobody reads.
bool handlerReadsBody(int16_t kind, const SwitchFlags& flags);

// Reads the whole body into the buffer, behind which a NUL ends it. The
// count of the read: equal to the length when all of it came.
int32_t readBody(RecordCursor& record, uint8_t* buffer);

// The record's line as far as its stamps under -t (an OTHR line has
// none), or else its length, behind the position when one is pending;
// every handler that lists a record starts with it.
void startRecordLine(SweepContext& ctx, ListingLine& line, RecordTag tag,
                     const RecordHeader& header);
// The record's whole line, in one write.
void printRecordLine(SweepContext& ctx, RecordTag tag, const RecordHeader& header);

// Prints the pending position, if any, on its own.
void printPendingPosition(SweepContext& ctx);

}  // namespace fv
