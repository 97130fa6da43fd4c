/*
 * Gathers rendered frames in `filling`, moves full batches through `pending` to the encoding
 * thread and gets written buffers back through `spare`. While that thread runs, the mutex guards
 * both queues and the `closing` and `failed` flags. One condition variable signals in both
 * directions.
 */
#include "tools/render/encode_queue.h"

#include <algorithm>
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
  while (count > 0) {
    // `filling` counts samples, two to a frame: at 524,000 samples it holds 262,000 frames,
    // leaving room for 144 of the 262,144.
    const size_t taken = std::min(count, kBatchFrames - filling.size() / 2);
    filling.insert(filling.end(), frames, frames + 2 * taken);
    frames += 2 * taken;
    count -= taken;
    if (filling.size() == 2 * kBatchFrames && !HandOver()) return false;
  }
  return true;
}

bool EncodeQueue::HandOver() {
  std::vector<int16_t> next;
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return pending.size() < kSlots || failed; });
    if (failed) return false;
    pending.push_back(std::move(filling));
    if (!spare.empty()) {
      next = std::move(spare.back());
      spare.pop_back();
    }
  }
  changed.notify_all();
  // Clearing keeps a reused buffer's capacity, so refilling it need not allocate.
  next.clear();
  filling = std::move(next);
  return true;
}

bool EncodeQueue::Finish() {
  // Also taken after an earlier Finish, so the destructor can call it again.
  if (!thread.joinable()) return !failed;
  if (!filling.empty()) HandOver();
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
    // Reached with `closing` set, and only once every queued batch has been taken.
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
