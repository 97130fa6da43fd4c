#include "audio/tone_generator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace pulsewell {
namespace {

// At this frequency the step is exactly one table position per sample, so the samples read
// the sine table in order.
constexpr double kOnePositionHz = 44100.0 / 1024.0;

std::vector<int16_t> Render(ToneGenerator& generator, size_t frames) {
  std::vector<int16_t> out(2 * frames);
  generator.RenderFrames(out.data(), frames);
  return out;
}

// Each ear's next `count` samples. At tone level 1 without noise the mix gives the sine
// table's entries themselves.
struct Ears {
  std::vector<int32_t> left;
  std::vector<int32_t> right;
};
Ears NextSamples(ToneGenerator& generator, int count) {
  const std::vector<int16_t> out = Render(generator, static_cast<size_t>(count));
  Ears ears;
  for (int k = 0; k < count; ++k) {
    ears.left.push_back(out[2 * k]);
    ears.right.push_back(out[2 * k + 1]);
  }
  return ears;
}

TEST(ToneGeneratorOscillator, SineTableIsTruncatedTowardZero) {
  ToneGenerator generator;
  generator.SetParameters(kOnePositionHz, 0.0, 1.0, 0.0);
  const std::vector<int32_t> table = NextSamples(generator, 1025).left;
  const struct {
    int index;
    int32_t value;
  } entries[] = {
      {0, 0},        {1, 201},      {7, 1406},    {10, 2009}, {256, 32767}, {512, 0},
      {700, -29955}, {768, -32767}, {1023, -201}, {1024, 0}};  // the phase lands on exactly 1024.0
                                                               // and wraps to 0.0
  for (const auto& entry : entries) {
    EXPECT_EQ(table[entry.index], entry.value) << "position " << entry.index;
  }
}

TEST(ToneGeneratorOscillator, At441HzBothEarsStepTenPointTwoFourPositions) {
  ToneGenerator generator;
  generator.SetParameters(441.0, 441.0, 1.0, 0.0);
  const std::vector<int32_t> expected{0, 2009, 4011, 5997, 7961, 10087};
  const Ears ears = NextSamples(generator, 6);
  EXPECT_EQ(ears.left, expected);
  EXPECT_EQ(ears.right, expected);
}

TEST(ToneGeneratorOscillator, ZeroFreezesThePhaseAndTheToneResumesFromIt) {
  ToneGenerator generator;
  generator.SetParameters(441.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(NextSamples(generator, 3).left, (std::vector<int32_t>{0, 2009, 4011}));
  generator.SetParameters(0.0, 0.0, 1.0, 0.0);
  const Ears silent = NextSamples(generator, 100);
  EXPECT_EQ(silent.left, std::vector<int32_t>(100, 0));
  EXPECT_EQ(silent.right, std::vector<int32_t>(100, 0));
  generator.SetParameters(441.0, 441.0, 1.0, 0.0);
  const Ears resumed = NextSamples(generator, 3);
  EXPECT_EQ(resumed.left, (std::vector<int32_t>{5997, 7961, 10087}));
  EXPECT_EQ(resumed.right, (std::vector<int32_t>{0, 2009, 4011})) << "the right ear never moved";
}

// A set that replaces another before the audio side used it must still get its own step:
// here 441 Hz arrives twice after a tone at one position per sample.
TEST(ToneGeneratorOscillator, ARepeatedNewFrequencyStillGetsItsStep) {
  ToneGenerator generator;
  generator.SetParameters(kOnePositionHz, 0.0, 1.0, 0.0);
  NextSamples(generator, 10);  // phase now 10
  generator.SetParameters(441.0, 0.0, 1.0, 0.0);
  generator.SetParameters(441.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(NextSamples(generator, 3).left, (std::vector<int32_t>{2009, 4011, 5997}));
}

TEST(ToneGeneratorOscillator, FrequenciesOutsideTheRangeStayInsideTheTable) {
  // 44100 Hz + 441 Hz steps a whole table plus 10.24 positions: it aliases onto 441 Hz.
  ToneGenerator aliased;
  aliased.SetParameters(44100.0 + 441.0, 3 * 44100.0 + 441.0, 1.0, 0.0);
  const std::vector<int32_t> expected{0, 2009, 4011, 5997, 7961, 10087};
  const Ears ears = NextSamples(aliased, 6);
  EXPECT_EQ(ears.left, expected);
  EXPECT_EQ(ears.right, expected);

  // Not a number, or infinite: silent, with the phase held for when a real frequency returns.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double odd : {nan, inf, 1e300}) {
    ToneGenerator generator;
    generator.SetParameters(441.0, 441.0, 1.0, 0.0);
    NextSamples(generator, 2);
    generator.SetParameters(odd, odd, 1.0, 0.0);
    for (const int32_t left : NextSamples(generator, 5000).left) {
      ASSERT_LE(std::abs(left), 32767) << odd;
      if (odd != 1e300) {
        ASSERT_EQ(left, 0) << odd;
      }
    }
    if (odd == 1e300) continue;
    generator.SetParameters(441.0, 441.0, 1.0, 0.0);
    EXPECT_EQ(NextSamples(generator, 1).left[0], 4011) << odd;
  }
}

TEST(ToneGeneratorOscillator, NegativePhaseStopsTheProcess) {
  const struct {
    double left, right;
    const char* message;
  } cases[] = {{-441.0, 441.0, "error, phaseL is -ve! Exiting\\.\\.\\."},
               {441.0, -441.0, "error, phaseR is -ve! Exiting\\.\\.\\."}};
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);  // the line goes to standard output
          ToneGenerator generator;
          generator.SetParameters(c.left, c.right, 0.5, 0.0);
          Render(generator, 1);  // the first frame takes the sample at the phase, then stops
        },
        testing::ExitedWithCode(1), c.message);
  }
}

TEST(ToneGeneratorMix, LevelsBecomeTruncatedAmplitudes) {
  const struct {
    double level;
    int16_t amplitude;
  } cases[] = {{0.5, 16383}, {0.1, 3276}, {0.8, 26213}, {1.0, 32767}, {0.0, 0}};
  for (const auto& c : cases) {
    ToneGenerator generator;
    generator.SetParameters(kOnePositionHz, kOnePositionHz, c.level, 0.0);
    const std::vector<int16_t> out = Render(generator, 769);
    // Positions 256 and 768 hold +32767 and -32767, so the mix shows the amplitude itself.
    EXPECT_EQ(out[2 * 256], c.amplitude) << c.level;
    EXPECT_EQ(out[2 * 256 + 1], c.amplitude) << c.level;
    EXPECT_EQ(out[2 * 768], -c.amplitude) << c.level;
  }
}

TEST(ToneGeneratorMix, NoiseGoesIntoBothEarsTruncatedTowardZero) {
  ToneGenerator generator;  // noise seed 0: the first draw is -0.0180422, a = -591
  generator.SetParameters(0.0, 0.0, 0.0, 0.5);
  const std::vector<int16_t> out = Render(generator, 1);
  EXPECT_EQ(out[0], -295);  // -591 * 16383 / 32767 = -295.49
  EXPECT_EQ(out[1], -295);
}

TEST(ToneGeneratorMix, LeftArgumentDrivesTheFirstChannel) {
  ToneGenerator generator;
  generator.SetParameters(kOnePositionHz, 0.0, 1.0, 0.0);
  const std::vector<int16_t> out = Render(generator, 257);
  EXPECT_EQ(out[2 * 256], 32767);
  EXPECT_EQ(out[2 * 256 + 1], 0);
}

TEST(ToneGeneratorMix, AnOverfullSumSaturates) {
  ToneGenerator generator;
  generator.SetParameters(kOnePositionHz, kOnePositionHz, 1.0, 1.0);
  std::vector<int16_t> lead(2 * 256);
  generator.RenderFrames(lead.data(), 256);  // to position 256, where the tone is 32767
  generator.noise.seed = 0x569B02E1;         // its next step is exactly +0.25
  generator.noise.walk = 7.75f;              // so the walk reaches 8.0: noise 0.5, a = 16383
  const std::vector<int16_t> out = Render(generator, 1);
  // 32767 + 16383 = 49150 stays at full scale (it used to wrap to -16386).
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
}

// The live fill writes nothing while stopped and, running, the frames RenderFrames gives, so
// a stop between two fills leaves no gap or repeat in the sound.
TEST(ToneGeneratorMix, TheLiveFillFollowsRunningAndJoinsUp) {
  ToneGenerator live;
  ToneGenerator reference;
  for (ToneGenerator* g : {&live, &reference}) {
    g->SetParameters(206.0, 194.0, 0.5, 0.8);
    g->noise.seed = 7;
  }
  constexpr size_t kFrames = 3 * ToneGenerator::kBlockFrames + 5;
  std::vector<int16_t> played(4 * kFrames, 0x55);
  EXPECT_EQ(live.RenderWhileRunning(played.data(), kFrames), 0u) << "stopped";
  EXPECT_EQ(played, std::vector<int16_t>(4 * kFrames, 0x55)) << "nothing written while stopped";

  live.Start();
  EXPECT_EQ(live.RenderWhileRunning(played.data(), kFrames), kFrames);
  live.Stop();
  EXPECT_EQ(live.RenderWhileRunning(played.data() + 2 * kFrames, kFrames), 0u);
  live.Start();
  EXPECT_EQ(live.RenderWhileRunning(played.data() + 2 * kFrames, kFrames), kFrames);
  EXPECT_EQ(played, Render(reference, 2 * kFrames));
}

TEST(ToneGeneratorConcurrency, ParameterSetsArriveWholeOnEveryThread) {
  // Two sets that keep both ears identical; a frame that mixed halves of two sets would put
  // the ears on different steps, and they would not agree again.
  ToneGenerator generator;
  generator.SetParameters(kOnePositionHz, kOnePositionHz, 1.0, 0.0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done; ++i) {
      if (i % 2 == 0) {
        generator.SetParameters(441.0, 441.0, 0.5, 0.0);
      } else {
        generator.SetParameters(kOnePositionHz, kOnePositionHz, 1.0, 0.0);
      }
    }
  });
  std::thread display([&] {
    while (!done) {
      const double beat = generator.BeatFrequency();
      const double left = generator.LeftFrequency();
      EXPECT_EQ(beat, 0.0);
      EXPECT_TRUE(left == 441.0 || left == kOnePositionHz) << left;
    }
  });
  std::vector<int16_t> frames(2 * 64);
  int64_t mismatches = 0;
  for (int block = 0; block < 20000; ++block) {
    generator.RenderFrames(frames.data(), 64);
    for (int k = 0; k < 64; ++k) mismatches += frames[2 * k] != frames[2 * k + 1];
  }
  done = true;
  writer.join();
  display.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pulsewell
