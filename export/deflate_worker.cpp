#include "export/deflate_worker.h"

namespace fv {
namespace {

// Room for deflate, grown by this much whenever a step fills it.
constexpr size_t DEFLATE_PIECE = 64 * 1024;
// The blocks handed to the thread: large enough that handing them over
// costs little beside deflating them.
constexpr size_t BLOCK = 1 << 20;

}  // namespace

DeflateWorker::DeflateWorker() : thread_([this] { run(); }) {}

DeflateWorker::~DeflateWorker() {
  {
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DeflateWorker::waitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !busy_; });
}

std::span<const uint8_t> DeflateWorker::write(std::span<const uint8_t> bytes) {
  next_.insert(next_.end(), bytes.begin(), bytes.end());
  if (next_.size() < BLOCK) return {};
  {
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    std::swap(out_, given_);
    givenUsed_ = outUsed_;
    outUsed_ = 0;
    std::swap(in_, next_);
    next_.clear();
    busy_ = true;
  }
  changed_.notify_all();
  return {given_.data(), givenUsed_};
}

std::span<const uint8_t> DeflateWorker::end(uint32_t& crc) {
  std::unique_lock lock(mutex_);
  waitIdle(lock);
  crc_ = zipCrc32(crc_, next_);
  deflate(next_, true);
  next_.clear();
  std::swap(out_, given_);
  givenUsed_ = outUsed_;
  outUsed_ = 0;
  crc = crc_;
  crc_ = 0;
  stream_.reset();
  return {given_.data(), givenUsed_};
}

// Appends to what out_ holds already: the block before's deflate, for end().
void DeflateWorker::deflate(std::span<const uint8_t> in, bool last) {
  for (;;) {
    if (out_.size() - outUsed_ < DEFLATE_PIECE) out_.resize(outUsed_ + DEFLATE_PIECE);
    DeflateStream::Step step =
        stream_.step(in, std::span(out_).subspan(outUsed_), last);
    outUsed_ += step.made;
    in = in.subspan(step.taken);
    if (last ? step.ended : in.empty()) return;
  }
}

void DeflateWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_; });
    if (quit_) return;
    lock.unlock();
    crc_ = zipCrc32(crc_, in_);
    deflate(in_, false);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace fv
