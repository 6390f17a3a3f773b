#include "sweep/compactor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>

#include "common/format/plausibility.h"
#include "common/platform/retry.h"
#include "common/text/format.h"

namespace fv {
namespace {

constexpr uint32_t FREE_BODY_MAX = 0xFFFF;
// Large enough that its write goes straight to the file, past the file's
// own buffer; a run, and so any single record, fits in it.
constexpr uint32_t BATCH_SIZE = 256 * 1024;
// Bytes written between two starts of write-back.
constexpr uint32_t WRITE_BACK_RUN = 1024 * 1024;
// Without the batch a record moves through this much memory at a time.
constexpr uint32_t PIECE_SIZE = 4096;

}  // namespace

Compactor::Compactor(Platform& sys, File& file, RecordCursor& cursor, bool enabled,
                     const std::string& path, const std::string& name)
    : sys_(sys),
      file_(file),
      enabled_(enabled),
      name_(name),
      guard_(sys, file, path),
      cursor_(cursor) {
  if (enabled_) batch_ = static_cast<uint8_t*>(sys_.allocate(BATCH_SIZE));
}

Compactor::~Compactor() {
  if (batch_ != nullptr) sys_.release(batch_, BATCH_SIZE);
}

void Compactor::resume(std::unique_ptr<File> journal, const Checkpoint& checkpoint) {
  guard_.resume(std::move(journal), checkpoint);
  writePosition_ = checkpoint.writePosition;
  placedStart_ = checkpoint.placedStart;
  runStart_ = runEnd_ = lastRecord_ = checkpoint.readPosition;
}

// A record that does not follow the run, or would make it larger than the
// batch, starts a new one. A record kept although it is no plausible one
// (a kind 0 of zeros, a header of text) may be the walk lost in damage:
// records that begin in it would be moved in pieces, the end of one with
// the next stretch of the walk.
void Compactor::keepRecord() {
  if (!enabled_ || !moving_) return;
  // The record's extent as the cursor has it; a body that the end of the
  // file cuts short reaches past it, and is no plausible record either.
  uint32_t recordPosition = cursor_.position();
  if (!plausibleInWalk(cursor_.header(), recordPosition, cursor_.length()) &&
      damagedBehind(std::min(cursor_.nextPosition(), cursor_.length())))
    return;
  auto size = static_cast<uint32_t>(cursor_.nextPosition() - recordPosition);
  uint32_t capacity = batch_ != nullptr ? BATCH_SIZE : 0;
  if (recordPosition != runEnd_ || runEnd_ - runStart_ + size > capacity) {
    // A run that moved leaves nothing behind it.
    moveRun();
    if (!moving_) return;
    runStart_ = recordPosition;
  }
  previousRecord_ = lastRecord_;
  lastRecord_ = recordPosition;
  runEnd_ = recordPosition + size;
}

void Compactor::dropRecord() {
  if (!enabled_ || !moving_) return;
  const RecordHeader& header = cursor_.header();
  bool deadSpace = header.kind == Free && plausibleHeader(header, cursor_.position(), cursor_.length());
  if (!deadSpace && damagedBehind(std::min(cursor_.nextPosition(), cursor_.length()))) return;
  moveRun();
}

// Whether records begin in the bytes of the record at the cursor, up to
// `to`: records that a broken length swallowed lie there, or begin inside a
// header that damage made up. If so, or if the bytes cannot be read,
// moving has stopped in front of it.
bool Compactor::damagedBehind(int64_t to) {
  uint32_t position = cursor_.position();
  cursor_.fileMoved();
  int64_t found = 0;
  switch (findRecordChain(file_, cursor_.length(), position + 1, to, found)) {
    case ChainSearch::None: return false;
    case ChainSearch::ReadFailed: fail("read", position); break;
    case ChainSearch::Found:
      print(sys_, "** damage at %06lx: records follow at %06lx in bytes compaction would drop; "
            "not compressed from there, so that none is lost; fvexport --check and --salvage "
            "find them **\n",
            position, static_cast<uint32_t>(found));
      damageSaid_ = true;
      break;
  }
  stopAt(position);
  return true;
}

void Compactor::stopAt(uint32_t position) {
  if (!enabled_ || !moving_) return;
  moveRun();
  writeBatch();
  if (moving_) stopMoving(position);
}

// What lies behind the held runs has not been read yet: stopping there
// leaves them and everything behind them as they are.
void Compactor::interrupt() {
  if (!enabled_ || !moving_) return;
  uint32_t position = batchStart();
  batchFill_ = 0;
  heldCount_ = 0;
  stopMoving(position);
}

// The end goes into the journal before the cut: a run stopped after the
// cut finds a checkpoint that says there is nothing left to move.
CompactionOutcome Compactor::finish() {
  if (!enabled_) return outcome(false, 0);
  uint32_t end = 0;
  if (moving_ && !findEnd(end)) stopMoving(batchStart());
  if (moving_) {
    // Only the last record of the stream can run past the end of the file;
    // the one in front of it is then the run's last.
    if (runEnd_ > end) {
      runEnd_ = lastRecord_;
      lastRecord_ = previousRecord_;
    }
    moveRun();
    writeBatch();
  }
  if (moving_ && guard_.started() && !heard(guard_.allowCut(at(end)))) stopWithJournal();
  bool cut = moving_ && cutAt(writePosition_, end);
  if (!moving_ || !syncAtTheEnd(end)) return outcome(false, 0);
  return outcome(cut, end - writePosition_);
}

CompactionOutcome Compactor::outcome(bool compressed, uint32_t saved) const {
  return {compressed, compressed ? saved : 0, state_, stopPosition_, damageSaid_,
          error_ != 0 ? error_ : guard_.error(), guard_.journalName()};
}

void Compactor::sayGuardFault() {
  fv::sayGuardFault(sys_, guard_.takeFault(), guard_.error(), name_, guard_.journalName());
}

bool Compactor::heard(bool answer) {
  sayGuardFault();
  return answer;
}

// The journal goes once the file is durable without it; a file that was
// only cut short is synced all the same. False, with the journal kept,
// when the sync failed.
bool Compactor::syncAtTheEnd(uint32_t end) {
  bool journaled = guard_.started();
  if (!journaled && writePosition_ == end) return true;
  if (heard(guard_.finish()) || !journaled) return true;
  state_ = CompactionState::Pending;
  return false;
}

// A run that nothing has been dropped in front of is where it belongs.
void Compactor::moveRun() {
  uint32_t length = runEnd_ - runStart_;
  if (length == 0) return;
  uint32_t lastSize = runEnd_ - lastRecord_;
  if (batchFill_ == 0 && runStart_ == writePosition_) {
    placed(length, lastSize);
  } else if (batch_ == nullptr) {
    if (!moveInPieces(length)) return;
    placed(length, lastSize);
  } else if (!readIntoBatch(length, lastSize)) {
    return;
  }
  runStart_ = runEnd_;
}

// `length` bytes now stand at the write position, the last record of them
// `lastSize` bytes long.
void Compactor::placed(uint32_t length, uint32_t lastSize) {
  writePosition_ += length;
  placedStart_ = writePosition_ - lastSize;
}

// The runs held stay untouched in the file until the batch is written, so
// a failure here leaves them all where they were.
bool Compactor::readIntoBatch(uint32_t length, uint32_t lastSize) {
  if (batchFill_ + length > BATCH_SIZE || heldCount_ == HELD_RUNS_MAX) writeBatch();
  if (!moving_) return false;
  if (!seekTo(runStart_) ||
      !readExactly(file_, batch_ + batchFill_, length)) {
    fail("read", runStart_);
    stopMoving(batchStart());
    return false;
  }
  held_[heldCount_++] = HeldRun{runStart_, length, lastSize};
  batchFill_ += length;
  return true;
}

// The batch goes out in as few parts as the checkpoints allow: the whole
// records that the last checkpoint covers where they go, then, behind a new
// checkpoint taken at the old place of the first record left, the rest. So
// an epoch ends where its bound does, not where a batch happens to.
void Compactor::writeBatch() {
  while (moving_ && batchFill_ > 0) {
    BatchPart part = partCovered();
    if (part.length == 0) {
      if (!guardWrite(batchStart(), writePosition_ + batchFill_)) return;
      part = partCovered();
    }
    if (!writePart(part)) return;
  }
}

// A checkpoint saves as many bytes as the journal holds: the first record
// left behind it fits under its bound, being no longer than that.
Compactor::BatchPart Compactor::partCovered() const {
  uint32_t limit = guard_.limit();
  if (writePosition_ + batchFill_ <= limit) return {batchFill_, held_[heldCount_ - 1].lastSize};
  BatchPart part;
  if (limit <= writePosition_) return part;
  uint32_t room = limit - writePosition_;
  for (;;) {
    uint32_t size = recordSizeAt(part.length);
    if (part.length + size > room) return part;
    part.length += size;
    part.lastSize = size;
  }
}

// The runs are whole records, one behind the other.
uint32_t Compactor::recordSizeAt(uint32_t offset) const {
  std::span<const uint8_t, RECORD_HEADER_SIZE> header(batch_ + offset, RECORD_HEADER_SIZE);
  return static_cast<uint32_t>(RECORD_HEADER_SIZE) + decodeRecordHeader(header).length;
}

bool Compactor::writePart(const BatchPart& part) {
  if (!seekTo(writePosition_) || !writeAll(file_, batch_, part.length)) {
    fail("write", writePosition_);
    if (putBackBatch(writePosition_ + part.length))
      stopMoving(batchStart());
    else
      stopWithJournal();
    return false;
  }
  sendToDisk(writePosition_, part.length);
  placed(part.length, part.lastSize);
  dropFromBatch(part.length);
  return true;
}

// The next checkpoint syncs the file: the sooner its bytes are on their
// way to the disk, the less that sync waits. Write-back starts once a run
// of WRITE_BACK_RUN bytes has been written, not behind every batch: each
// start costs a call that hands the system a few requests of its own, and
// a long run goes out in fewer, larger ones.
void Compactor::sendToDisk(uint32_t from, uint32_t length) {
  if (unsentLength_ == 0) unsentFrom_ = from;
  unsentLength_ = from + length - unsentFrom_;
  if (unsentLength_ >= WRITE_BACK_RUN) sendUnsent();
}

void Compactor::sendUnsent() {
  if (unsentLength_ == 0) return;
  file_.startWriteBack(unsentFrom_, unsentLength_);
  unsentLength_ = 0;
}

// The first `length` bytes of the batch are in place: the rest moves to its
// front, and the first run it still holds begins where the rest does.
void Compactor::dropFromBatch(uint32_t length) {
  batchFill_ -= length;
  if (batchFill_ == 0) {
    heldCount_ = 0;
    return;
  }
  std::memmove(batch_, batch_ + length, batchFill_);
  size_t first = 0;
  while (held_[first].length <= length) length -= held_[first++].length;
  held_[first].start += length;
  held_[first].length -= length;
  std::copy(held_.begin() + static_cast<long>(first), held_.begin() + static_cast<long>(heldCount_),
            held_.begin());
  heldCount_ -= first;
}

// Where the records not yet moved begin.
uint32_t Compactor::batchStart() const { return heldCount_ > 0 ? held_[0].start : runStart_; }

// Front to back is safe: the write position lies in front of the record.
// A piece that fails may leave the run whole nowhere: the journal, which
// holds what the pieces overwrote, stays for the next run.
bool Compactor::moveInPieces(uint32_t length) {
  if (!guardWrite(runStart_, writePosition_ + length)) return false;
  std::array<uint8_t, PIECE_SIZE> piece{};
  for (uint32_t done = 0; done < length;) {
    uint32_t n = std::min(PIECE_SIZE, length - done);
    if (!seekTo(runStart_ + done) || !readExactly(file_, piece.data(), n)) {
      fail("read", runStart_ + done);
      stopWithJournal();
      return false;
    }
    if (!seekTo(writePosition_ + done) || !writeAll(file_, piece.data(), n)) {
      fail("write", writePosition_ + done);
      stopWithJournal();
      return false;
    }
    done += n;
  }
  return true;
}

// The guard's journal uses the file too. A write past the guard's limit
// takes a checkpoint, whose first step syncs the file: what was written
// since the last start of write-back goes on its way to the disk now,
// while the checkpoint's saved bytes are copied, not when that sync asks.
bool Compactor::guardWrite(uint32_t readPosition, uint32_t to) {
  if (to > guard_.limit()) sendUnsent();
  cursor_.fileMoved();
  if (heard(guard_.allow(at(readPosition), to))) return true;
  stopPosition_ = readPosition;
  stopWithJournal();
  return false;
}

// A failed write of the batch may have reached anything from the write
// position to `reached`: the runs it held that begin in front of that go
// back to their old places from memory, and the records left out between
// them, which nothing can restore, become Free records. False when any of
// that failed: only the journal can then put the file right.
bool Compactor::putBackBatch(uint32_t reached) {
  const uint8_t* bytes = batch_;
  for (size_t i = 0; i < heldCount_; ++i) {
    const HeldRun& run = held_[i];
    if (run.start >= reached) break;
    bool restored = retry("putting back the records", run.start, [&] {
      return seekTo(run.start) && writeAll(file_, bytes, run.length);
    });
    if (!restored) return false;
    uint32_t runEnd = run.start + run.length;
    if (i + 1 < heldCount_ && runEnd < reached && !fillWithFree(runEnd, held_[i + 1].start))
      return false;
    bytes += run.length;
  }
  return true;
}

// Before anything was written the file is as it was; after, the gap
// becomes Free records only once a checkpoint covers those writes.
void Compactor::stopMoving(uint32_t position) {
  moving_ = false;
  stopPosition_ = position;
  if (!guard_.started()) {
    state_ = CompactionState::Untouched;
    return;
  }
  cursor_.fileMoved();
  if (!heard(guard_.allow(at(position), position))) {
    stopWithJournal();
    return;
  }
  if (!fillWithFree(writePosition_, position)) {
    state_ = CompactionState::Pending;
    return;
  }
  state_ = heard(guard_.finish()) ? CompactionState::Stopped : CompactionState::Pending;
}

// A journal without a checkpoint says nothing the file does not: it goes.
void Compactor::stopWithJournal() {
  moving_ = false;
  state_ = guard_.checkpointed() ? CompactionState::Pending : CompactionState::Untouched;
  if (guard_.started() && !guard_.checkpointed()) {
    guard_.discard();
    sayGuardFault();
  }
}

bool Compactor::seekTo(uint32_t position) {
  cursor_.fileMoved();
  return file_.seek(position, SeekOrigin::Start) == static_cast<int64_t>(position);
}

bool Compactor::retry(const char* step, uint32_t position, const std::function<bool()>& attempt) {
  return retryRecovery(attempt, [&] {
    if (error_ == 0) error_ = file_.lastError();
    print(sys_, "** %s failed at %06lx - error code:%d **\n", step, position,
          static_cast<int16_t>(file_.lastError()));
  });
}

void Compactor::fail(const char* operation, uint32_t position) {
  if (error_ == 0) error_ = file_.lastError();
  print(sys_, "** %s failed at %06lx - error code:%d; compaction stopped **\n", operation,
        position, static_cast<int16_t>(file_.lastError()));
}

// Turns [from, to) into Free records, each at most 12 + 65,535 bytes and
// none shorter than a header. Only the headers are written: a Free body
// means nothing. False when a header could not be written.
bool Compactor::fillWithFree(uint32_t from, uint32_t to) {
  constexpr uint32_t FREE_RECORD_MAX = RECORD_HEADER_SIZE + FREE_BODY_MAX;
  while (to - from >= RECORD_HEADER_SIZE && from < to) {
    uint32_t size = std::min(to - from, FREE_RECORD_MAX);
    uint32_t rest = to - from - size;
    if (rest > 0 && rest < RECORD_HEADER_SIZE) size -= RECORD_HEADER_SIZE;
    RecordHeader free;
    free.kind = Free;
    free.length = static_cast<uint16_t>(size - RECORD_HEADER_SIZE);
    if (!retry("marking free space", from,
               [&] { return seekTo(from) && writeRecordHeader(file_, free); }))
      return false;
    from += size;
  }
  return true;
}

bool Compactor::findEnd(uint32_t& end) {
  return retry("finding the end of the file", runStart_, [&] {
    int64_t found = file_.seek(0, SeekOrigin::End);
    end = static_cast<uint32_t>(found);
    return found >= 0;
  });
}

// When the cut fails, the tail behind the write position still holds old
// copies of moved records; it becomes Free records so that no record shows
// twice, or, when that fails too, the journal stays to finish the cut.
bool Compactor::cutAt(uint32_t position, uint32_t end) {
  if (retry("cutting the file", position, [&] { return seekTo(position) && file_.cut(position); }))
    return true;
  if (!fillWithFree(position, end) && guard_.started()) stopWithJournal();
  return false;
}

}  // namespace fv
