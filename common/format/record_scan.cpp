#include "common/format/record_scan.h"

#include <utility>

#include "common/format/plausibility.h"

namespace fv {

RecordScanner::RecordScanner(File& file, int64_t length, DbType dbType)
    : file_(file), length_(length), dbType_(dbType) {
  cursor_.emplace(file, length);
}

ScanStep RecordScanner::next() {
  if (pendingGap_) {
    gap_ = *pendingGap_;
    pendingGap_.reset();
    return ScanStep::Gap;
  }
  if (ended_) return ScanStep::End;
  if (!holding_) {
    StreamStep step = cursor_->next();
    if (step == StreamStep::End) {
      ended_ = true;
      return ScanStep::End;
    }
    if (step == StreamStep::SeekFailed || step == StreamStep::ReadFailed) return ScanStep::ReadFailed;
    if (step == StreamStep::Record && !take(held_)) return ScanStep::ReadFailed;
    if (step != StreamStep::Record || !plausibleAtCursor()) return damageAt(cursor_->position());
    holding_ = true;
  }
  return stepBehindHeld();
}

// The held record is sure once a plausible record, or the end, follows.
ScanStep RecordScanner::stepBehindHeld() {
  StreamStep step = cursor_->next();
  if (step == StreamStep::SeekFailed || step == StreamStep::ReadFailed) return ScanStep::ReadFailed;
  if (step == StreamStep::End) {
    holding_ = false;
    ended_ = true;
    return emit(held_.header.length, true);
  }
  if (step == StreamStep::Record) {
    if (!take(next_)) return ScanStep::ReadFailed;
    if (plausibleAtCursor()) {
      ScanStep emitted = emit(held_.header.length, true);
      std::swap(held_, next_);
      return emitted;
    }
  }
  return damageBehind(step);
}

// Bytes at position that are no record's, with nothing held in front.
ScanStep RecordScanner::damageAt(int64_t position) {
  int64_t found = 0;
  if (!findChain(position + 1, found)) return ScanStep::ReadFailed;
  gap_ = {static_cast<uint32_t>(position), static_cast<uint32_t>(found - position), std::nullopt};
  walkFrom(found);
  return ScanStep::Gap;
}

// The record behind the held one is no record: the damage lies in the held
// record's length or behind its end. A Free body holds the remains of
// deleted records, which must not come back: the scan begins behind it.
ScanStep RecordScanner::damageBehind(StreamStep step) {
  holding_ = false;
  int64_t start = held_.position;
  int64_t end = start + static_cast<int64_t>(RECORD_HEADER_SIZE) + held_.header.length;
  bool headerBehind = step == StreamStep::Record || step == StreamStep::BodyCutShort;
  int64_t framedEnd = end + static_cast<int64_t>(RECORD_HEADER_SIZE) + cursor_->header().length;
  bool framed = false;
  if (headerBehind && !framesChain(framedEnd, framed)) return ScanStep::ReadFailed;
  if (framed) return behindDamagedRecord(end, framedEnd);
  int64_t found = 0;
  if (!findChain(held_.header.kind == Free ? end : start + 1, found)) return ScanStep::ReadFailed;
  int64_t bodyStart = start + static_cast<int64_t>(RECORD_HEADER_SIZE);
  if (found < bodyStart) return damageAt(start);
  if (found < end) {
    ScanStep emitted = emit(static_cast<uint16_t>(found - bodyStart), false);
    walkFrom(found);
    return emitted;
  }
  // A header of a kind and stamp that records have, right at the held
  // record's end, bears its length out, though its own body be damaged or
  // cut off by the end of the file; so do a few stray bytes that end it.
  const RecordHeader& behind = cursor_->header();
  bool borneOut = step == StreamStep::PartialHeader ||
                  (headerBehind && behind.kind > 0 && behind.kind <= WALKED_KIND_MAX &&
                   plausibleStamp(behind.date, behind.time));
  bool sure = borneOut || bodyFillsExactly(held_.header.kind, dbType_, held_.body);
  ScanStep emitted = emit(held_.header.length, sure);
  if (found > end)
    pendingGap_ = ScannedGap{static_cast<uint32_t>(end), static_cast<uint32_t>(found - end), std::nullopt};
  walkFrom(found);
  return emitted;
}

// Whether a chain goes on at `end`, behind a damaged record whose header
// still says where it ends.
bool RecordScanner::framesChain(int64_t end, bool& framed) {
  framed = false;
  if (end > length_) return true;
  if (end == length_) {
    framed = true;
    return true;
  }
  return chainHolds(end, framed);
}

// The damage lies in the body of the record behind the held one, whose
// length leads to a chain: the held record's length was right, and the
// damaged record is a gap.
ScanStep RecordScanner::behindDamagedRecord(int64_t end, int64_t framedEnd) {
  ScanStep emitted = emit(held_.header.length, true);
  pendingGap_ = ScannedGap{static_cast<uint32_t>(end), static_cast<uint32_t>(framedEnd - end),
                           cursor_->header()};
  walkFrom(framedEnd);
  return emitted;
}

ScanStep RecordScanner::emit(uint16_t length, bool sure) {
  record_.position = held_.position;
  record_.header = held_.header;
  record_.length = length;
  record_.body = std::span<const uint8_t>(held_.body).first(length);
  record_.found = found_;
  record_.sure = sure;
  return ScanStep::Record;
}

void RecordScanner::walkFrom(int64_t position) {
  cursor_.emplace(file_, length_, static_cast<uint32_t>(position));
  found_ = FoundBy::Scan;
}

bool RecordScanner::take(Held& into) {
  into.position = cursor_->position();
  into.header = cursor_->header();
  if (cursor_->bodyInMemory()) {
    std::span<const uint8_t> body = cursor_->body();
    into.body.assign(body.begin(), body.end());
    return true;
  }
  into.body.resize(into.header.length);
  int32_t got = cursor_->readBody(into.body.data());
  if (got < 0) return false;
  into.body.resize(static_cast<size_t>(got));
  return true;
}

bool RecordScanner::plausibleAtCursor() const {
  const Held& taken = holding_ ? next_ : held_;
  return plausibleInWalk(taken.header, taken.position, length_) &&
         plausibleBody(taken.header.kind, dbType_, taken.body);
}

// The first offset from `from` on where a chain of plausible records
// begins that runs on past two sectors and four records, or to the end of
// the file: the end of the file when there is none. A sector of another
// file's records copied over this one's makes a shorter chain, which ends
// where the sector does; a long record made of damage is one link only.
bool RecordScanner::findChain(int64_t from, int64_t& found) {
  for (int64_t at = from;;) {
    int64_t candidate = 0;
    switch (findRecordChain(file_, length_, at, length_, candidate)) {
      case ChainSearch::None: found = length_; return true;
      case ChainSearch::ReadFailed: return false;
      case ChainSearch::Found: break;
    }
    bool holds = false;
    if (!chainHolds(candidate, holds)) return false;
    if (holds) {
      found = candidate;
      return true;
    }
    at = candidate + 1;
  }
}

bool RecordScanner::chainHolds(int64_t position, bool& holds) {
  constexpr int64_t CHAIN_PROOF_BYTES = 2 * 512;
  constexpr int CHAIN_PROOF_RECORDS = 4;
  holds = false;
  int64_t start = position;
  for (int links = 0; links < CHAIN_PROOF_RECORDS || position - start < CHAIN_PROOF_BYTES; ++links) {
    if (position == length_) break;
    RecordHeader header;
    bool plausible = false;
    HeaderRule rule = links == 0 ? plausibleHeader : plausibleInWalk;
    if (!plausibleRecordAt(position, header, plausible, rule)) return false;
    // A Free body fits whatever it holds: it cannot begin the evidence.
    if (!plausible || (links == 0 && header.kind == Free)) return true;
    position += static_cast<int64_t>(RECORD_HEADER_SIZE) + header.length;
  }
  holds = true;
  return true;
}

bool RecordScanner::plausibleRecordAt(int64_t position, RecordHeader& header, bool& plausible,
                                      HeaderRule rule) {
  std::array<uint8_t, RECORD_HEADER_SIZE> bytes{};
  plausible = false;
  if (position + static_cast<int64_t>(RECORD_HEADER_SIZE) > length_) return true;
  if (!readAt(file_, position, bytes.data(), RECORD_HEADER_SIZE)) return false;
  header = decodeRecordHeader(bytes);
  if (!rule(header, position, length_)) return true;
  scratch_.resize(header.length);
  if (!readExactly(file_, scratch_.data(), header.length)) return false;
  plausible = plausibleBody(header.kind, dbType_, scratch_);
  return true;
}

}  // namespace fv
