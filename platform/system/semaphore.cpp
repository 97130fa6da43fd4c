// Counting semaphore over the shared quit wait: waiters of every semaphore and every Sleep
// share one condition variable, which keeps quit a single notify. The program has only a
// handful of waiters, so the shared wake-ups cost nothing measurable.
#include <chrono>
#include <new>

#include "platform/system/quit_wait.h"
#include "platform/system/system.h"

namespace pulsewell::platform {

struct Semaphore {
  int32_t count;  // guarded by the quit wait's mutex
  int32_t maximum;
};

Semaphore* CreateSemaphore(int32_t initialCount, int32_t maximumCount) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
  return new (std::nothrow) Semaphore{initialCount, maximumCount};
}

bool ReleaseSemaphore(Semaphore* semaphore, int32_t count) {
  if (semaphore == nullptr || count <= 0) return false;
  detail::QuitWait& w = detail::TheQuitWait();
  {
    std::lock_guard lock(w.mutex);
    if (semaphore->count >= semaphore->maximum) return false;
    const int64_t sum = int64_t{semaphore->count} + count;
    semaphore->count = sum > semaphore->maximum ? semaphore->maximum : static_cast<int32_t>(sum);
  }
  w.wake.notify_all();
  return true;
}

uint32_t WaitForSingleObject(Semaphore* semaphore, uint32_t timeoutMs) {
  if (semaphore == nullptr) return WAIT_ABANDONED;
  detail::QuitWait& w = detail::TheQuitWait();
  std::unique_lock lock(w.mutex);
  const auto ready = [&] { return w.quit || semaphore->count > 0; };
  if (timeoutMs == INFINITE) {
    w.wake.wait(lock, ready);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    w.wake.wait_until(lock, deadline, ready);
  }
  if (w.quit) return WAIT_ABANDONED;
  if (semaphore->count == 0) return WAIT_TIMEOUT;
  --semaphore->count;
  return WAIT_OBJECT_0;
}

void CloseSemaphore(Semaphore* semaphore) {
  delete semaphore;
}

int32_t SemaphoreCount(Semaphore* semaphore) {
  if (semaphore == nullptr) return 0;
  std::lock_guard lock(detail::TheQuitWait().mutex);
  return semaphore->count;
}

}  // namespace pulsewell::platform
