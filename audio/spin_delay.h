// A spin voice's line of noise, read at a fractional delay behind its newest sample through a
// band-limited (Kaiser-windowed sinc, 32 taps) interpolator, so that a delay that moves from
// frame to frame neither clicks nor dulls the noise. Each ear reads it at kCentre plus or minus
// half the swing.
//
// Threads: the audio thread (or the offline renderer's) only, inside the voice bank. The line
// lives in place, so a bank allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pulsewell {

class SpinDelay {
 public:
  static constexpr int32_t kTaps = 32;
  static constexpr int32_t kPhases = 256;  // rows of the kernel, between which it interpolates
  static constexpr int32_t kSize = 512;    // frames held
  // The delay both ears are read around: room for half of the widest swing (10 ms, 220.5
  // frames) and the kernel's half length either way.
  static constexpr double kCentre = 256.0;

  void Push(float sample) {
    newest = (newest + 1) & (kSize - 1);
    line[newest] = sample;
    line[newest + kSize] = sample;  // a second copy: reads never wrap
  }

  // The line's signal `delay` frames behind the newest sample (kTaps / 2 to kSize - kTaps).
  float Read(double delay) const;

  // Builds the shared kernel table on the calling thread, so the audio thread never does.
  static void PrepareKernel();

 private:
  float line[2 * kSize] = {};
  int32_t newest = 0;
};

}  // namespace pulsewell
