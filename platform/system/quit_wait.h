// The one lock and condition variable behind every Sleep and semaphore wait, so that a
// single RequestQuit() wakes them all. Internal to platform/system.
#pragma once

#include <condition_variable>
#include <mutex>

namespace pulsewell::platform::detail {

struct QuitWait {
  std::mutex mutex;
  std::condition_variable wake;
  bool quit = false;  // guarded by mutex
};

QuitWait& TheQuitWait();

}  // namespace pulsewell::platform::detail
