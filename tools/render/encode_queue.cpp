/*
 * Blocks travel to the encoding thread through `pending`, and their buffers come back through
 * `spare`, both under `mutex`. One condition variable serves both directions, so the waiters are
 * all woken. A failed write drops the queue and ends the thread, after which Push and Finish
 * return false.
 */
#include "tools/render/encode_queue.h"

#include <new>
#include <system_error>
#include <utility>

namespace pulsewell::render {

void EncodeQueue::Start() {
  try {
    thread = std::thread([this] { EncodeThreadProc(); });
    started = true;
  } catch (const std::system_error&) {
    // Slower, not failed.
  } catch (const std::bad_alloc&) {
  }
}

bool EncodeQueue::Push(const int16_t* frames, size_t count) {
  if (!started) {
    failed = failed || !writer.Write(frames, count);
    return !failed;
  }
  std::vector<int16_t> block;
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return pending.size() < kSlots || failed; });
    if (failed) return false;
    if (!spare.empty()) {
      block = std::move(spare.back());
      spare.pop_back();
    }
  }
  // Copied without the lock, so the encoder is not held up. The kSlots limit still holds because
  // only one thread pushes.
  block.assign(frames, frames + 2 * count);
  {
    std::lock_guard lock(mutex);
    if (failed) return false;
    pending.push_back(std::move(block));
  }
  changed.notify_all();
  return true;
}

bool EncodeQueue::Finish() {
  // Reached when no thread was made or Finish has already joined it, so the destructor may call it
  // again.
  if (!thread.joinable()) return !failed;
  {
    std::lock_guard lock(mutex);
    closing = true;
  }
  changed.notify_all();
  thread.join();
  return !failed;
}

void EncodeQueue::EncodeThreadProc() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return !pending.empty() || closing; });
    // `closing` alone does not stop the thread: queued blocks are written first.
    if (pending.empty()) return;
    std::vector<int16_t> block = std::move(pending.front());
    pending.pop_front();
    lock.unlock();
    const bool written = writer.Write(block.data(), block.size() / 2);
    lock.lock();
    spare.push_back(std::move(block));
    if (!written) {
      failed = true;
      pending.clear();
    }
    changed.notify_all();
    if (failed) return;
  }
}

}  // namespace pulsewell::render
