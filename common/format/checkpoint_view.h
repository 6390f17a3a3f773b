// A database whose compaction was stopped, read as the finished compaction
// will hold it, without writing either file: the bytes in front of the
// checkpoint's write position from the database, then the bytes saved in
// the journal, then the rest of the database from behind them. The records
// that the compaction had still to move follow the ones it has moved, as
// they will once it is finished (the Free space among them aside). The
// checkpoint must fit the database (checkpointFits).
#pragma once

#include <array>
#include <cstdint>

#include "common/format/compaction_journal.h"
#include "common/platform/platform.h"

namespace fv {

class CheckpointView final : public File {
 public:
  CheckpointView(File& database, File& journal, const Checkpoint& checkpoint);

  int32_t read(uint8_t* buffer, uint32_t n) override;
  int64_t seek(int64_t offset, SeekOrigin origin) override;
  int lastError() const override { return error_; }
  // Read-only: nothing is written, cut or synced through the view.
  int32_t write(const uint8_t*, uint32_t) override { return refuse(); }
  bool cut(uint32_t) override { return refuse() >= 0; }
  bool sync() override { return refuse() >= 0; }
  void startWriteBack(int64_t, uint32_t) override {}
  // The files stay open: their owner closes them.
  bool close() override { return true; }

  int64_t length() const { return length_; }

 private:
  // A stretch of the view and where its bytes come from.
  struct Piece {
    int64_t start = 0;
    int64_t length = 0;
    File* source = nullptr;
    int64_t sourceStart = 0;
  };

  int32_t refuse();
  // How many bytes of the piece under the position were read into buffer;
  // -1 on failure.
  int32_t readPiece(const Piece& piece, uint8_t* buffer, uint32_t n);

  std::array<Piece, 3> pieces_;
  int64_t length_ = 0;
  int64_t position_ = 0;
  int error_ = 0;
};

}  // namespace fv
