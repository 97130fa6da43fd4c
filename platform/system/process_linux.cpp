// Tick count, idle-timer reset hook and process exit.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/system/system.h"

namespace pulsewell::platform {

namespace {
std::atomic<void (*)()> gIdleTimerResetHandler{nullptr};
}  // namespace

uint32_t GetTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SystemIdleTimerReset() {
  // Loaded once, so a handler removed between the test and the call cannot leave a null pointer to
  // call.
  if (auto handler = gIdleTimerResetHandler.load(std::memory_order_acquire)) handler();
}

void SetIdleTimerResetHandler(void (*handler)()) {
  gIdleTimerResetHandler.store(handler, std::memory_order_release);
}

void ExitProcess(int code) {
  // _Exit runs no destructors or atexit handlers and may leave buffered output unwritten, hence
  // the flushes by hand.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace pulsewell::platform
