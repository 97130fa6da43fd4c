// A condition variable over one mutex whose waits also end when quit is requested, as every
// Sleep and semaphore wait does: the device's way for a thread to wait on shared state.
//
// Threads: any. RequestQuit() takes each condition's mutex in turn, so it must not be called
// with one of them held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/system/system.h"

namespace pulsewell::platform {

class Condition {
 public:
  explicit Condition(std::mutex& mutex);
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  void NotifyAll() { wake.notify_all(); }

  // With `lock` held on the mutex given at construction: waits until `ready()` holds or quit
  // is requested. Returns ready()'s last value.
  template <typename Predicate>
  bool Wait(std::unique_lock<std::mutex>& lock, Predicate ready) {
    wake.wait(lock, [&] { return ready() || QuitRequested(); });
    return ready();
  }

  // The same, giving up after `ms` milliseconds: false when ready() still does not hold.
  template <typename Predicate>
  bool WaitFor(std::unique_lock<std::mutex>& lock, uint32_t ms, Predicate ready) {
    wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return ready() || QuitRequested(); });
    return ready();
  }

  // Called by RequestQuit after raising the flag: a waiter holds the mutex from its last look
  // at the flag until it blocks, so taking the mutex first means none misses the wake-up.
  static void WakeAllForQuit();

 private:
  std::mutex& mutex;
  std::condition_variable wake;
};

}  // namespace pulsewell::platform
