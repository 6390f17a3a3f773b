/*
 * Presents the database and its journal as one file of three stretches laid end to end, some of
 * which may be empty. The constructor works out the stretches, seek moves the view's own position,
 * and read goes through the stretches from there. A failure leaves its code in error_, which a
 * later success does not clear.
 */
#include "common/format/checkpoint_view.h"

#include <algorithm>
#include <cerrno>

namespace fv {

// When the checkpoint reads at or behind the end the compaction began
// with, nothing is left to move and the view ends at the write position.
CheckpointView::CheckpointView(File& database, File& journal, const Checkpoint& c) {
  int64_t left = c.readPosition < c.databaseLength ? c.databaseLength - c.readPosition : 0;
  int64_t saved = std::min<int64_t>(c.savedLength, left);
  // With writePosition 100, readPosition 300, databaseLength 1000 and savedLength 50, left is 700:
  // view bytes 0-99 come from the database, 100-149 from the journal, and 150-799 from database
  // offset 350 on.
  pieces_[0] = {0, c.writePosition, &database, 0};
  pieces_[1] = {c.writePosition, saved, &journal, savedBytesOffset(c)};
  pieces_[2] = {c.writePosition + saved, left - saved, &database, c.readPosition + saved};
  length_ = c.writePosition + left;
}

int32_t CheckpointView::read(uint8_t* buffer, uint32_t n) {
  uint32_t done = 0;
  for (const Piece& piece : pieces_) {
    if (done == n) break;
    if (position_ < piece.start || position_ >= piece.start + piece.length) continue;
    int32_t got = readPiece(piece, buffer + done, n - done);
    if (got < 0) return -1;
    done += static_cast<uint32_t>(got);
    position_ += got;
    if (position_ < piece.start + piece.length) break;  // the source ended early
  }
  return static_cast<int32_t>(done);
}

int32_t CheckpointView::readPiece(const Piece& piece, uint8_t* buffer, uint32_t n) {
  int64_t offset = position_ - piece.start;
  auto want = static_cast<uint32_t>(std::min<int64_t>(n, piece.length - offset));
  int64_t from = piece.sourceStart + offset;
  // The first and third pieces share one File, so its position is set before every read.
  int32_t got = piece.source->seek(from, SeekOrigin::Start) == from
                    ? piece.source->read(buffer, want)
                    : -1;
  if (got < 0) error_ = piece.source->lastError();
  return got;
}

int64_t CheckpointView::seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Start ? 0 : origin == SeekOrigin::Current ? position_ : length_;
  int64_t to = base + offset;
  // A position behind length_ is accepted up to MAX_FILE_POSITION; a read there gives 0 bytes.
  if (to < 0 || to > MAX_FILE_POSITION) {
    error_ = EINVAL;
    return -1;
  }
  position_ = to;
  return to;
}

int32_t CheckpointView::refuse() {
  error_ = EBADF;
  return -1;
}

}  // namespace fv
