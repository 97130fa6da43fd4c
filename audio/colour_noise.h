// Pink and white noise beside the brown walk, at the walk's RMS for the same level: white is
// an even draw from its own 32-bit generator (flat), pink that draw through a bank of
// one-pole filters whose sum falls 3 dB per octave across the audible band. The brown walk
// is not touched, so its sequence stays as it was.
//
// Threads: the audio thread (or the offline renderer's) only; a member of the ToneGenerator's
// voice bank.
#pragma once

#include <cstdint>

namespace pulsewell {

class ColourNoise {
 public:
  // The brown walk's long-run RMS: both colours are scaled to it.
  static constexpr float kBrownRms = 0.2842f;

  void Seed(uint32_t value) { state = value == 0 ? 0x6D2B79F5u : value; }

  // The next white value (RMS kBrownRms) and, from the same draw, the next pink one.
  void Next(float& white, float& pink) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Even over [-0.5, 0.5): RMS 1/sqrt(12).
    const float draw = static_cast<float>(static_cast<int32_t>(state)) * 2.3283064e-10f;
    white = draw * kWhiteScale;
    b0 = 0.99886f * b0 + draw * 0.0555179f;
    b1 = 0.99332f * b1 + draw * 0.0750759f;
    b2 = 0.96900f * b2 + draw * 0.1538520f;
    b3 = 0.86650f * b3 + draw * 0.3104856f;
    b4 = 0.55000f * b4 + draw * 0.5329522f;
    b5 = -0.7616f * b5 - draw * 0.0168980f;
    pink = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + draw * 0.5362f) * kPinkScale;
    b6 = draw * 0.115926f;
  }

 private:
  static constexpr float kWhiteScale = kBrownRms * 3.4641016f;  // sqrt(12)
  // The filter bank's RMS for an even draw is 3.05 times the draw's (its impulse response's
  // energy); checked by the tests.
  static constexpr float kPinkScale = kWhiteScale / 3.0525f;

  uint32_t state = 0x6D2B79F5u;
  float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, b4 = 0.0f, b5 = 0.0f, b6 = 0.0f;
};

}  // namespace pulsewell
