#include "common/format/compaction_journal.h"

#include <algorithm>
#include <array>
#include <span>

#include "common/format/bytes.h"
#include "common/format/crc32.h"
#include "common/format/record.h"
#include "common/platform/wildcard.h"

namespace fv {
namespace {

constexpr std::array<uint8_t, 4> MAGIC{'F', 'V', 'J', '2'};
constexpr std::array<uint8_t, 4> FIRST_RELEASE_MAGIC{'F', 'V', 'J', '1'};
constexpr const char* JOURNAL_PREFIX = ".";
constexpr const char* JOURNAL_EXTENSION = ".fvj";
// Saved bytes pass through this much memory at a time.
constexpr uint32_t COPY_PIECE = 64 * 1024;
// Where the second slot of a first-release journal began: its head was
// 28 bytes long.
constexpr uint32_t FIRST_RELEASE_SLOT_SPAN = 28 + JOURNAL_SAVED_MAX;

using Head = std::array<uint8_t, CHECKPOINT_HEAD_SIZE>;
using Piece = std::array<uint8_t, COPY_PIECE>;

uint32_t slotOffset(uint32_t sequence) { return (sequence - 1) % 2 * JOURNAL_SLOT_SPAN; }

// Calls step(done, n) for each piece of the saved bytes in turn; false as
// soon as a step fails.
template <typename Step>
bool eachPiece(uint32_t savedLength, Step step) {
  for (uint32_t done = 0; done < savedLength;) {
    uint32_t n = std::min(COPY_PIECE, savedLength - done);
    if (!step(done, n)) return false;
    done += n;
  }
  return true;
}

Head encodeHead(const Checkpoint& c) {
  Head head{};
  std::copy(MAGIC.begin(), MAGIC.end(), head.begin() + CP_MAGIC);
  putU32(head, CP_SEQUENCE, c.sequence);
  putU32(head, CP_DATABASE_LENGTH, c.databaseLength);
  putU32(head, CP_WRITE_POSITION, c.writePosition);
  putU32(head, CP_READ_POSITION, c.readPosition);
  putU32(head, CP_SAVED_LENGTH, c.savedLength);
  putU32(head, CP_PLACED_START, c.placedStart);
  putU32(head, CP_PLACED_CHECKSUM, c.placedChecksum);
  return head;
}

uint32_t headChecksum(const Head& head) {
  return crc32(std::span<const uint8_t>(head).first(CP_CHECKSUM));
}

// What a read of a slot found: its bytes all there, fewer because the
// journal ends (a slot a crash tore), or a failure of the file, which says
// nothing of what the slot holds.
enum class SlotRead { Whole, Short, Failed };

SlotRead readSlotBytes(File& journal, uint32_t offset, uint8_t* into, uint32_t n) {
  if (journal.seek(offset, SeekOrigin::Start) != static_cast<int64_t>(offset)) return SlotRead::Failed;
  int32_t got = journal.read(into, n);
  if (got < 0) return SlotRead::Failed;
  return got == static_cast<int32_t>(n) ? SlotRead::Whole : SlotRead::Short;
}

// A slot of the first release's journal begins with its magic; one torn
// by a crash as well, so that such a journal is never taken for empty.
SlotRead firstReleaseSlot(File& journal, uint32_t offset, bool& isOne) {
  std::array<uint8_t, 4> magic{};
  SlotRead read = readSlotBytes(journal, offset, magic.data(), magic.size());
  isOne = read == SlotRead::Whole && magic == FIRST_RELEASE_MAGIC;
  return read;
}

// The checkpoint of one slot: Whole when its head and saved bytes are
// whole, Short when the slot holds none.
SlotRead readSlot(File& journal, uint32_t offset, Checkpoint& c) {
  Head head{};
  SlotRead headRead = readSlotBytes(journal, offset, head.data(), CHECKPOINT_HEAD_SIZE);
  if (headRead != SlotRead::Whole) return headRead;
  if (!std::equal(MAGIC.begin(), MAGIC.end(), head.begin() + CP_MAGIC)) return SlotRead::Short;
  c.sequence = getU32(head, CP_SEQUENCE);
  c.databaseLength = getU32(head, CP_DATABASE_LENGTH);
  c.writePosition = getU32(head, CP_WRITE_POSITION);
  c.readPosition = getU32(head, CP_READ_POSITION);
  c.savedLength = getU32(head, CP_SAVED_LENGTH);
  c.placedStart = getU32(head, CP_PLACED_START);
  c.placedChecksum = getU32(head, CP_PLACED_CHECKSUM);
  if (c.sequence == 0 || slotOffset(c.sequence) != offset || c.savedLength > JOURNAL_SAVED_MAX)
    return SlotRead::Short;
  uint32_t crc = headChecksum(head);
  Piece piece;
  SlotRead savedRead = SlotRead::Whole;
  eachPiece(c.savedLength, [&](uint32_t done, uint32_t n) {
    savedRead = readSlotBytes(journal, offset + CHECKPOINT_HEAD_SIZE + done, piece.data(), n);
    if (savedRead != SlotRead::Whole) return false;
    crc = crc32(std::span<const uint8_t>(piece).first(n), crc);
    return true;
  });
  if (savedRead != SlotRead::Whole) return savedRead;
  return crc == getU32(head, CP_CHECKSUM) ? SlotRead::Whole : SlotRead::Short;
}

}  // namespace

std::string journalPathFor(std::string_view databasePath) {
  std::string path(patternFolder(databasePath));
  path += JOURNAL_PREFIX;
  path += patternName(databasePath);
  path += JOURNAL_EXTENSION;
  return path;
}

// A slot that could not be read may hold the newer checkpoint: the other
// one alone is never trusted then.
JournalContents readNewestCheckpoint(File& journal, Checkpoint& checkpoint) {
  bool found = false;
  for (uint32_t offset : {0u, JOURNAL_SLOT_SPAN}) {
    Checkpoint c;
    SlotRead read = readSlot(journal, offset, c);
    if (read == SlotRead::Failed) return JournalContents::ReadFailed;
    if (read == SlotRead::Whole && (!found || c.sequence > checkpoint.sequence)) {
      checkpoint = c;
      found = true;
    }
  }
  if (found) return JournalContents::Checkpoint;
  for (uint32_t offset : {0u, FIRST_RELEASE_SLOT_SPAN}) {
    bool firstRelease = false;
    if (firstReleaseSlot(journal, offset, firstRelease) == SlotRead::Failed)
      return JournalContents::ReadFailed;
    if (firstRelease) return JournalContents::OldFormat;
  }
  return JournalContents::NoCheckpoint;
}

// The header record is never written by a compaction, and what lies in
// front of the write position only by the writes that a checkpoint
// already covered.
bool checksumPlacedBytes(File& database, const Checkpoint& c, uint32_t& checksum) {
  if (c.placedStart < FIRST_RECORD_OFFSET || c.placedStart > c.writePosition) return false;
  Piece piece;
  if (!readAt(database, 0, piece.data(), FIRST_RECORD_OFFSET)) return false;
  uint32_t crc = crc32(std::span<const uint8_t>(piece).first(FIRST_RECORD_OFFSET));
  bool read = eachPiece(c.writePosition - c.placedStart, [&](uint32_t done, uint32_t n) {
    if (!readAt(database, c.placedStart + done, piece.data(), n)) return false;
    crc = crc32(std::span<const uint8_t>(piece).first(n), crc);
    return true;
  });
  checksum = crc;
  return read;
}

// The checksum of the head (all but the checksum itself) goes on over the
// saved bytes, and tells a slot that a crash tore, whatever part of it
// reached the disk.
bool writeSavedBytes(File& journal, File& database, const Checkpoint& c, uint32_t& checksum) {
  uint32_t offset = savedBytesOffset(c);
  uint32_t crc = headChecksum(encodeHead(c));
  Piece piece;
  bool copied = eachPiece(c.savedLength, [&](uint32_t done, uint32_t n) {
    if (!readAt(database, c.readPosition + done, piece.data(), n) ||
        !writeAt(journal, offset + done, piece.data(), n))
      return false;
    crc = crc32(std::span<const uint8_t>(piece).first(n), crc);
    return true;
  });
  checksum = crc;
  return copied;
}

bool writeHead(File& journal, const Checkpoint& c, uint32_t checksum) {
  Head head = encodeHead(c);
  putU32(head, CP_CHECKSUM, checksum);
  return writeAt(journal, slotOffset(c.sequence), head.data(), CHECKPOINT_HEAD_SIZE);
}

uint32_t savedBytesOffset(const Checkpoint& c) {
  return slotOffset(c.sequence) + CHECKPOINT_HEAD_SIZE;
}

bool restoreSavedBytes(File& journal, File& database, const Checkpoint& c) {
  uint32_t offset = savedBytesOffset(c);
  Piece piece;
  return eachPiece(c.savedLength, [&](uint32_t done, uint32_t n) {
    return readAt(journal, offset + done, piece.data(), n) &&
           writeAt(database, c.readPosition + done, piece.data(), n);
  });
}

// A checkpoint fits a file that still has the length the compaction began
// with, or, for a checkpoint taken when nothing was left to move, the
// length it was cut to. It belongs to it when the bytes it says are in
// place are: a database put back from a backup, or another one of the
// same length, has other bytes in front of the write position.
CheckpointFit checkpointFits(File& database, const Checkpoint& c, int64_t length) {
  bool positionsHold = c.writePosition >= FIRST_RECORD_OFFSET && c.writePosition <= c.readPosition;
  bool cutAlready = c.readPosition >= c.databaseLength && length == c.writePosition;
  if (!positionsHold || (length != c.databaseLength && !cutAlready)) return CheckpointFit::Foreign;
  uint32_t placed = 0;
  if (!checksumPlacedBytes(database, c, placed)) return CheckpointFit::ReadFailed;
  return placed == c.placedChecksum ? CheckpointFit::Fits : CheckpointFit::Foreign;
}

}  // namespace fv
