#include "platform/host/idle_inhibit.h"

#include <SDL.h>

#include <atomic>

#include "platform/message/message.h"
#include "platform/system/system.h"

namespace pulsewell::platform {

namespace {

constexpr UINT kCheckIntervalMs = 2000;

// The tick of the last reset with bit 32 set, or 0 for none since the last expiry: one word,
// so a reset can never be lost between reading and clearing it.
constexpr uint64_t kResetSeen = uint64_t{1} << 32;
std::atomic<uint64_t> lastReset{0};
// User-interface thread only.
bool inhibited = false;
UINT_PTR checkTimer = 0;

void OnIdleTimerReset() {
  lastReset.store(kResetSeen | GetTickCount(), std::memory_order_relaxed);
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

void CheckTimerProc(HWND, UINT, UINT_PTR, uint32_t) {
  uint64_t seen = lastReset.load(std::memory_order_relaxed);
  if (seen == 0) return;
  const uint32_t since = GetTickCount() - static_cast<uint32_t>(seen);
  const bool fresh = since < kIdleInhibitHoldMs;
  if (!fresh) lastReset.compare_exchange_strong(seen, 0, std::memory_order_relaxed);
  Apply(fresh);
}

}  // namespace

void InstallIdleInhibit() {
  // SDL holds the screen saver off from the moment video starts; a player that is not
  // playing should not.
  inhibited = true;
  Apply(false);
  lastReset.store(0, std::memory_order_relaxed);
  SetIdleTimerResetHandler(OnIdleTimerReset);
  checkTimer = SetTimer(nullptr, 0, kCheckIntervalMs, CheckTimerProc);
}

void RemoveIdleInhibit() {
  SetIdleTimerResetHandler(nullptr);
  if (checkTimer) KillTimer(nullptr, checkTimer);
  checkTimer = 0;
  Apply(false);
}

bool IdleInhibitActive() {
  return inhibited;
}

}  // namespace pulsewell::platform
