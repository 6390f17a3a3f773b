#include "mend/template_remains.h"

#include <algorithm>

namespace fv {
namespace {

// A disk that loses power keeps or loses each sector of a write that was
// not synced as a whole; a sector it lost reads back as zeros.
constexpr int64_t SECTOR_SIZE = 512;

// How a run of the file's bytes stands against the same run of the record.
enum class Piece { Written, Lost, Foreign };

uint8_t recordByte(const TemplateRecordImage& record, size_t at) {
  return at < RECORD_HEADER_SIZE ? record.header[at] : record.body[at - RECORD_HEADER_SIZE];
}

// `bytes` stand in the file where the record's bytes from `at` would.
Piece classify(const TemplateRecordImage& record, std::span<const uint8_t> bytes, size_t at) {
  bool written = true;
  bool zero = true;
  for (size_t k = 0; k < bytes.size(); ++k) {
    written = written && (isStampByte(at + k) || bytes[k] == recordByte(record, at + k));
    zero = zero && bytes[k] == 0;
  }
  return written ? Piece::Written : zero ? Piece::Lost : Piece::Foreign;
}

// The end of the piece that begins `at` bytes into a record written at
// `start`: the header and the body went down in writes of their own, and
// each write in sectors.
size_t pieceEnd(int64_t start, size_t at, size_t tailSize) {
  int64_t sectorEnd = ((start + static_cast<int64_t>(at)) / SECTOR_SIZE + 1) * SECTOR_SIZE;
  size_t end = std::min(tailSize, static_cast<size_t>(sectorEnd - start));
  return at < RECORD_HEADER_SIZE ? std::min(end, RECORD_HEADER_SIZE) : end;
}

// What `tail`, the file's bytes from `start` to its end, is of a record
// written at `start`.
RemainsKind remainsAt(const TemplateRecordImage& record, std::span<const uint8_t> tail,
                      int64_t start) {
  size_t size = RECORD_HEADER_SIZE + record.body.size();
  if (tail.empty() || tail.size() > size) return RemainsKind::None;
  bool lost = false;
  for (size_t at = 0; at < tail.size();) {
    size_t end = pieceEnd(start, at, tail.size());
    Piece piece = classify(record, tail.subspan(at, end - at), at);
    if (piece == Piece::Foreign) return RemainsKind::None;
    lost = lost || piece == Piece::Lost;
    at = end;
  }
  return tail.size() == size && !lost ? RemainsKind::Whole : RemainsKind::Torn;
}

}  // namespace

TemplateRemains findTemplateRemains(const TemplateRecordImage& record,
                                    std::span<const uint8_t> last, int64_t lastStart,
                                    std::span<const int64_t> recordStarts) {
  for (int64_t start : recordStarts) {
    std::span<const uint8_t> tail = last.subspan(static_cast<size_t>(start - lastStart));
    RemainsKind kind = remainsAt(record, tail, start);
    if (kind != RemainsKind::None) return {kind, start};
  }
  return {};
}

}  // namespace fv
