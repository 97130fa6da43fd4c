/*
 * Keeps only the chosen length and its press time, and derives the remaining time, notice and gain
 * from the caller's clock.
 */
#include "app/sleep_timer.h"

namespace pulsewell {

int SleepTimer::Cycle(uint32_t now) {
  constexpr int kCount = static_cast<int>(sizeof kChoicesMinutes / sizeof kChoicesMinutes[0]);
  int next = 0;
  for (int i = 0; i < kCount; ++i) {
    // At 90, index 5, (5 + 1) % 6 wraps to 0, off.
    if (kChoicesMinutes[i] == minutes) next = (i + 1) % kCount;
  }
  minutes = kChoicesMinutes[next];
  chosenAt = now;
  everChosen = true;
  return minutes;
}

uint32_t SleepTimer::RemainingMs(uint32_t now) const {
  if (!Running()) return 0;
  const uint32_t length = static_cast<uint32_t>(minutes) * 60000u;
  const uint32_t since = Since(now);
  // Compared first, since the unsigned subtraction would wrap past the end.
  return since >= length ? 0 : length - since;
}

bool SleepTimer::NoticeShown(uint32_t now) const {
  return everChosen && Since(now) < kNoticeMs;
}

float SleepTimer::Gain(uint32_t now) const {
  if (!Running()) return 1.0f;
  const uint32_t left = RemainingMs(now);
  if (left >= kFadeMs) return 1.0f;
  // With 15000 ms left the gain is 0.5.
  return static_cast<float>(left) / static_cast<float>(kFadeMs);
}

}  // namespace pulsewell
