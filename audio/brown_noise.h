// The soft noise bed under the binaural tones: a bounded random walk (brown noise) driven by a
// 32-bit linear congruential generator, in single precision. It is the `noise` member of the
// ToneGenerator; only the audio thread (or the offline renderer's thread) draws from it, one
// value per stereo frame, and that one value goes into both ears.
#pragma once

#include <bit>
#include <cstdint>

namespace pulsewell {

struct BrownNoise {
  // The walk stays within [-kWalkBound, kWalkBound]; a draw returns walk * kOutputScale.
  static constexpr float kWalkBound = 8.0f;
  static constexpr float kOutputScale = 0.0625f;

  // The audio thread stores the tick count here when it starts, so each run of the program
  // hears a different sequence. Zero until then, so that a generator driven without the audio
  // thread (tests, the offline renderer) is deterministic.
  uint32_t seed = 0;
  float walk = 0.0f;

  // The next value, in [-0.5, 0.5]. A step that would carry the walk past a bound is thrown
  // away and replaced by a fresh draw. Inline: it runs once per frame in the mix loop.
  float Next() {
    for (;;) {
      seed = seed * 196314165u + 907633515u;
      // Sign 0 and the exponent of 2.0 under the seed's top 23 bits: even over [2.0, 4.0).
      const float uniform = std::bit_cast<float>((seed >> 9) | 0x40000000u);
      const float step = (uniform - 3.0f) * 0.5f;
      walk += step;
      if (walk < -kWalkBound || walk > kWalkBound) {
        walk -= step;
        continue;
      }
      return walk * kOutputScale;
    }
  }
};

}  // namespace pulsewell
