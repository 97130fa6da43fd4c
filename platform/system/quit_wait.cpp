#include "platform/system/quit_wait.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system/condition.h"
#include "platform/system/system.h"

namespace pulsewell::platform {

namespace detail {

// Never destroyed: a thread may still sleep in it when something calls exit() (Xlib does on a
// lost display), and destroying a condition variable with waiters blocks for ever.
QuitWait& TheQuitWait() {
  static QuitWait& wait = *new QuitWait;
  return wait;
}

}  // namespace detail

namespace {
// Mirrors QuitWait::quit for QuitRequested(), which must not take the lock.
std::atomic<bool> gQuitFlag{false};
}  // namespace

void Sleep(uint32_t ms) {
  detail::QuitWait& w = detail::TheQuitWait();
  std::unique_lock lock(w.mutex);
  if (ms == 0) {
    lock.unlock();
    std::this_thread::yield();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  w.wake.wait_until(lock, deadline, [&w] { return w.quit; });
}

void RequestQuit() {
  detail::QuitWait& w = detail::TheQuitWait();
  {
    std::lock_guard lock(w.mutex);
    w.quit = true;
    gQuitFlag.store(true, std::memory_order_release);
  }
  w.wake.notify_all();
  Condition::WakeAllForQuit();
}

bool QuitRequested() {
  return gQuitFlag.load(std::memory_order_acquire);
}

void ClearQuit() {
  detail::QuitWait& w = detail::TheQuitWait();
  std::lock_guard lock(w.mutex);
  w.quit = false;
  gQuitFlag.store(false, std::memory_order_release);
}

}  // namespace pulsewell::platform
