#include "tools/render/encode_queue.h"

#include <utility>

namespace pulsewell::render {

void EncodeQueue::Start() {
  thread_ = std::thread([this] { EncodeThreadProc(); });
}

bool EncodeQueue::Push(const int16_t* frames, size_t count) {
  std::vector<int16_t> block;
  {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return pending_.size() < kSlots || failed_; });
    if (failed_) return false;
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  block.assign(frames, frames + 2 * count);
  {
    std::lock_guard lock(lock_);
    if (failed_) return false;
    pending_.push_back(std::move(block));
  }
  changed_.notify_all();
  return true;
}

bool EncodeQueue::Finish() {
  if (!thread_.joinable()) return !failed_;
  {
    std::lock_guard lock(lock_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  return !failed_;
}

void EncodeQueue::EncodeThreadProc() {
  std::unique_lock lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || closing_; });
    if (pending_.empty()) return;
    std::vector<int16_t> block = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    const bool written = writer_.Write(block.data(), block.size() / 2);
    lock.lock();
    spare_.push_back(std::move(block));
    if (!written) {
      failed_ = true;
      pending_.clear();
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

}  // namespace pulsewell::render
