// A bounded wait for a state another thread brings about: the limit only keeps a broken build
// from hanging, so a test fails instead of waiting for ever.
#pragma once

#include <chrono>
#include <thread>

namespace pulsewell::test {

// Spins (yielding) until `done` holds; false once 30 s have passed without it.
template <typename Predicate>
bool WaitUntil(Predicate done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace pulsewell::test
