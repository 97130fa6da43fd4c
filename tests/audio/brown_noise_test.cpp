#include "audio/brown_noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace pulsewell {
namespace {

constexpr uint32_t kMultiplier = 196314165u;
constexpr uint32_t kIncrement = 907633515u;

// The seed whose next draw leaves the generator at `next` (the multiplier is odd, so the
// step can be undone with its inverse modulo 2^32).
uint32_t SeedBefore(uint32_t next) {
  uint32_t inverse = kMultiplier;  // Newton's iteration doubles the correct low bits each time
  for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
  return (next - kIncrement) * inverse;
}

// The seed whose draw makes a step of exactly `step` (u = 3 + 2 * step, exact for these values).
uint32_t SeedForStep(float step) {
  const uint32_t bits = std::bit_cast<uint32_t>(3.0f + 2.0f * step);
  return SeedBefore((bits & 0x007FFFFFu) << 9);
}

TEST(BrownNoise, FirstDrawsFromSeedZero) {
  struct Draw {
    uint32_t seed;
    float value;
    float walk;
  };
  const Draw draws[] = {{0x3619636B, -0.0180422f, -0.2886752f},
                        {0x9D6F2492, -0.0108561f, -0.1736981f},
                        {0xF50D3DA5, 0.0177209f, 0.2835351f},
                        {0xF6FF3A94, 0.0467729f, 0.7483671f}};
  BrownNoise noise;
  for (const Draw& draw : draws) {
    const float value = noise.Next();
    EXPECT_EQ(noise.seed, draw.seed);
    EXPECT_NEAR(value, draw.value, 1e-7);
    EXPECT_NEAR(noise.walk, draw.walk, 1e-6);
    EXPECT_EQ(value, noise.walk * 0.0625f);
  }
}

// Values worked out apart from the generator (by hand with the constants): from this seed the
// first draw steps +0.35, which would carry the walk from 7.9 to 8.25; the second steps
// -0.35818076, giving the walk and value below after two turns of the generator.
TEST(BrownNoise, AStepPastABoundIsReplacedByAFreshDraw) {
  BrownNoise noise;
  noise.walk = 7.9f;
  noise.seed = 0x5FAD74E1u;
  ASSERT_EQ(noise.seed, SeedForStep(0.35f)) << "fixture: the first step is +0.35";

  const float value = noise.Next();
  EXPECT_EQ(noise.seed, 0x244E456Bu) << "two draws, not one (0xD9999A00)";
  EXPECT_EQ(noise.walk, 7.5418195724487305f);
  EXPECT_EQ(value, 0.47136372327804565f);
}

TEST(BrownNoise, TheBoundsThemselvesAreAccepted) {
  for (const float bound : {8.0f, -8.0f}) {
    BrownNoise noise;
    noise.walk = bound * (7.75f / 8.0f);
    noise.seed = SeedForStep(bound > 0 ? 0.25f : -0.25f);
    EXPECT_EQ(noise.Next(), bound > 0 ? 0.5f : -0.5f) << bound;
    EXPECT_EQ(noise.walk, bound);
  }
}

TEST(BrownNoise, ALongRunStaysBoundedWithSmallSteps) {
  BrownNoise noise;
  noise.seed = 12345;
  float previous = 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
  for (int i = 0; i < 2'000'000; ++i) {
    const float value = noise.Next();
    ASSERT_LE(std::fabs(value), 0.5f) << "draw " << i;
    ASSERT_LT(std::fabs(value - previous), 0.5f * 0.0625f + 1e-7f) << "draw " << i;
    previous = value;
    lowest = std::fmin(lowest, value);
    highest = std::fmax(highest, value);
  }
  // A walk that long visits most of its range; a stuck or biased generator would not.
  EXPECT_LT(lowest, -0.3f);
  EXPECT_GT(highest, 0.3f);
}

}  // namespace
}  // namespace pulsewell
