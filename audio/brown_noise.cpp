#include "audio/brown_noise.h"

#include <bit>

namespace pulsewell {

namespace {

constexpr uint32_t kMultiplier = 196314165u;
constexpr uint32_t kIncrement = 907633515u;
// Sign 0 and the exponent of 2.0: with the seed's top 23 bits as mantissa the value is spread
// evenly over [2.0, 4.0).
constexpr uint32_t kExponentOfTwo = 0x40000000u;

}  // namespace

float BrownNoise::Next() {
  for (;;) {
    seed = seed * kMultiplier + kIncrement;
    const float uniform = std::bit_cast<float>((seed >> 9) | kExponentOfTwo);
    const float step = (uniform - 3.0f) * 0.5f;
    walk += step;
    if (walk < -kWalkBound || walk > kWalkBound) {
      walk -= step;
      continue;
    }
    return walk * kOutputScale;
  }
}

}  // namespace pulsewell
