// The journal of a compaction in progress: a small hidden file beside the
// database that exists only while records are being moved, and from which
// the next run finishes a compaction that something stopped.
//
// A checkpoint says: the records in front of the read position stand,
// compacted, in front of the write position, and from the read position on
// the file holds its records as they were, but for the saved bytes, which
// the journal holds. Moving records on from there gives the same bytes as
// the compaction that was stopped, however often that is done.
//
// A checkpoint also names the database it belongs to: the bytes in front
// of the write position never change again once it is written, so the
// checksum of the header record and of the record that ends at the write
// position tells a journal of this compaction from a stale one (the
// database put back from a backup) or a foreign one, before anything is
// written.
//
// The journal has two slots, each holding one checkpoint; a new checkpoint
// goes into the slot of the older one, so that a checkpoint torn by a crash
// leaves the one before it whole.
//
//   slot (at 0 and at JOURNAL_SLOT_SPAN)
//   +0  4 bytes "FVJ2"
//   +4  u32 sequence number, from 1; the higher of two whole slots counts
//   +8  u32 the database's length when the compaction began
//   +12 u32 write position
//   +16 u32 read position
//   +20 u32 n, the number of saved bytes
//   +24 u32 where the record that ends at the write position begins; the
//       write position itself when the header record ends there
//   +28 u32 CRC-32 of the database's header record and of its bytes from
//       +24's position to the write position
//   +32 u32 CRC-32 of bytes +0 to +31 and of the saved bytes
//   +36 n saved bytes: the database's bytes from the read position on
//
// The journals of the first release ("FVJ1") named their database by its
// length alone; they are recognised and left alone, never applied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/platform.h"

namespace fv {

constexpr uint32_t CHECKPOINT_HEAD_SIZE = 36;
constexpr uint32_t CP_MAGIC = 0;
constexpr uint32_t CP_SEQUENCE = 4;
constexpr uint32_t CP_DATABASE_LENGTH = 8;
constexpr uint32_t CP_WRITE_POSITION = 12;
constexpr uint32_t CP_READ_POSITION = 16;
constexpr uint32_t CP_SAVED_LENGTH = 20;
constexpr uint32_t CP_PLACED_START = 24;
constexpr uint32_t CP_PLACED_CHECKSUM = 28;
constexpr uint32_t CP_CHECKSUM = 32;
constexpr uint32_t JOURNAL_SAVED_MAX = 256 * 1024;
constexpr uint32_t JOURNAL_SLOT_SPAN = CHECKPOINT_HEAD_SIZE + JOURNAL_SAVED_MAX;

struct Checkpoint {
  uint32_t sequence = 0;
  uint32_t databaseLength = 0;
  uint32_t writePosition = 0;
  uint32_t readPosition = 0;
  uint32_t savedLength = 0;
  uint32_t placedStart = 0;
  uint32_t placedChecksum = 0;
};

enum class JournalContents {
  Checkpoint,    // a whole checkpoint
  NoCheckpoint,  // none whole: made before anything was written
  OldFormat,     // a journal of the first release
  ReadFailed,    // a read of the journal failed: nothing is known of it
};

// "old/DATA.FVD" has its journal at "old/.DATA.FVD.fvj": hidden, and never
// matched by a pattern for database files.
std::string journalPathFor(std::string_view databasePath);

// The newest whole checkpoint of the journal, when there is one.
JournalContents readNewestCheckpoint(File& journal, Checkpoint& checkpoint);

// The checksum of the bytes that the checkpoint says are in place, read
// from the database; false when they could not be read.
bool checksumPlacedBytes(File& database, const Checkpoint& checkpoint, uint32_t& checksum);

// A checkpoint goes into its slot in two steps: its saved bytes, copied
// from the database, and then its head, with the checksum of both that the
// first step gives. Until the head is written the slot holds no whole
// checkpoint. True when every byte was written; the caller syncs.
bool writeSavedBytes(File& journal, File& database, const Checkpoint& checkpoint,
                     uint32_t& checksum);
bool writeHead(File& journal, const Checkpoint& checkpoint, uint32_t checksum);

// Puts the saved bytes of the checkpoint back into the database.
bool restoreSavedBytes(File& journal, File& database, const Checkpoint& checkpoint);

// Where the checkpoint's saved bytes begin in the journal.
uint32_t savedBytesOffset(const Checkpoint& checkpoint);

// Whether the checkpoint is one of this database, of the given length.
enum class CheckpointFit {
  Fits,
  Foreign,     // its positions, the file's length or the bytes in place differ
  ReadFailed,  // the bytes in place could not be read
};
CheckpointFit checkpointFits(File& database, const Checkpoint& checkpoint, int64_t length);

}  // namespace fv
