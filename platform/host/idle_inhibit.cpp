#include "platform/host/idle_inhibit.h"

#include <SDL.h>

#include <atomic>

#include "platform/host/host_internal.h"
#include "platform/message/message.h"
#include "platform/message/message_queue_hooks.h"
#include "platform/system/system.h"

namespace pulsewell::platform {

namespace {

// The tick of the last reset with bit 32 set, or 0 for none since the last expiry: one word,
// so a reset can never be lost between reading and clearing it.
constexpr uint64_t kResetSeen = uint64_t{1} << 32;
std::atomic<uint64_t> lastReset{0};
// Set by a reset until the user-interface thread has taken it.
std::atomic<bool> resetPending{false};
// User-interface thread only.
bool installed = false;
bool inhibited = false;
UINT_PTR checkTimer = 0;

void OnIdleTimerReset() {
  lastReset.store(kResetSeen | GetTickCount(), std::memory_order_relaxed);
  if (!resetPending.exchange(true, std::memory_order_acq_rel)) detail::WakeMessageLoop();
}

void Apply(bool inhibit) {
  if (inhibit == inhibited) return;
  inhibited = inhibit;
  if (inhibit) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

void CheckTimerProc(HWND, UINT, UINT_PTR, uint32_t);

void CheckAfter(uint32_t ms) {
  checkTimer = SetTimer(nullptr, checkTimer, ms, CheckTimerProc);
}

void StopChecking() {
  if (checkTimer != 0) KillTimer(nullptr, checkTimer);
  checkTimer = 0;
}

// Runs once the hold may have run out since the last reset: holds on for what is left of it,
// or lets the screen blank again and stops looking until the next reset.
void CheckTimerProc(HWND, UINT, UINT_PTR, uint32_t) {
  uint64_t seen = lastReset.load(std::memory_order_relaxed);
  const uint32_t since = GetTickCount() - static_cast<uint32_t>(seen);
  if (seen != 0 && since < kIdleInhibitHoldMs) {
    CheckAfter(kIdleInhibitHoldMs - since);
    return;
  }
  StopChecking();
  if (seen != 0) lastReset.compare_exchange_strong(seen, 0, std::memory_order_relaxed);
  Apply(false);
}

}  // namespace

namespace detail {

void TakeIdleTimerReset() {
  if (!resetPending.exchange(false, std::memory_order_acq_rel) || !installed) return;
  Apply(true);
  if (checkTimer == 0) CheckAfter(kIdleInhibitHoldMs);
}

}  // namespace detail

void InstallIdleInhibit() {
  // SDL holds the screen saver off from the moment video starts; a player that is not
  // playing should not.
  inhibited = true;
  Apply(false);
  lastReset.store(0, std::memory_order_relaxed);
  resetPending.store(false, std::memory_order_relaxed);
  installed = true;
  SetIdleTimerResetHandler(OnIdleTimerReset);
}

void RemoveIdleInhibit() {
  SetIdleTimerResetHandler(nullptr);
  installed = false;
  StopChecking();
  Apply(false);
}

bool IdleInhibitActive() {
  return inhibited;
}

}  // namespace pulsewell::platform
