// The sleep timer: key T cycles it through off, 15, 30, 45, 60 and 90 minutes, each choice
// counted from the press. The last 30 s before its end fade the sound out; at its end playback
// stops as a stop does. The choice is shown for 2 s after a press. A timer longer than what is
// left of the session changes nothing: the session ends as usual.
//
// Times are milliseconds of a clock handed in (the tick count in the player, any count in a
// test); differences are taken modulo 2^32, so the tick count's wrap does no harm.
//
// User-interface thread; no shared state.
#pragma once

#include <cstdint>

namespace pulsewell {

class SleepTimer {
 public:
  static constexpr int kChoicesMinutes[] = {0, 15, 30, 45, 60, 90};
  static constexpr uint32_t kFadeMs = 30000;
  static constexpr uint32_t kNoticeMs = 2000;

  // The next choice, counted from `now`; returns its minutes (0: off).
  int Cycle(uint32_t now);
  // Back to off (its end was acted on).
  void Cancel() { minutes = 0; }

  int Minutes() const { return minutes; }
  bool Running() const { return minutes != 0; }
  // Time to its end; 0 when off or past it.
  uint32_t RemainingMs(uint32_t now) const;
  // Whether the choice is still being shown.
  bool NoticeShown(uint32_t now) const;
  // The factor for the sound: 1, then falling evenly to 0 over the last kFadeMs.
  float Gain(uint32_t now) const;
  bool Ended(uint32_t now) const { return Running() && RemainingMs(now) == 0; }

 private:
  uint32_t Since(uint32_t now) const { return now - chosenAt; }

  int minutes = 0;
  uint32_t chosenAt = 0;
  bool everChosen = false;
};

}  // namespace pulsewell
