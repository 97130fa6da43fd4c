// Whole presets through the one render loop (RenderSession), step by step, checked by ear,
// that is by spectrum and level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "player/session_render.h"
#include "player/timeline_stepper.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/sample_directory.h"
#include "tests/support/wav_file.h"

namespace pulsewell {
namespace {

constexpr int kAcceleratedLearning = 0;
constexpr int kDeepMeditation = 6;

using test::SampleDirectory;

// A built-in preset, built against the test's sample directory for the life of the object.
class BuiltPreset {
 public:
  explicit BuiltPreset(const PresetDef& entry) : def(entry) {
    BuildPreset(preset, def, SampleDirectory());
  }
  ~BuiltPreset() { DestroyPreset(preset); }
  BuiltPreset(const BuiltPreset&) = delete;
  BuiltPreset& operator=(const BuiltPreset&) = delete;

  PresetDef def;
  Preset preset;
};

// Renders `preset` at `volume`; `onStep` sees each step's time and frames (interleaved
// stereo) and returns false to end the render early.
template <typename OnStep>
void RenderSteps(const Preset& preset, int32_t volume, OnStep onStep) {
  RenderSettings settings;
  settings.volumePercent = volume;
  int32_t t = 0;
  std::string error;
  RenderSession(
      preset, settings,
      [&](const int16_t* frames, size_t count) {
        const std::vector<int16_t> step(frames, frames + 2 * count);
        const bool more = onStep(t, step);
        t += kTimelineStepMs;
        return more;
      },
      error);
  EXPECT_EQ(error, "");
}

// At full volume the mix passes the tones through unchanged.
TEST(SequencePlayerRenderTest, AcceleratedLearningPlays206And194HzInSegmentOne) {
  const BuiltPreset learning(kPresetCatalogue[kAcceleratedLearning]);
  std::vector<int16_t> window;
  RenderSteps(learning.preset, 100, [&](int32_t t, const auto& frames) {
    if (t >= 200000 && t < 210000) window.insert(window.end(), frames.begin(), frames.end());
    return t < 210000;
  });
  ASSERT_EQ(window.size(), 20 * kFramesPerStep * 2);
  EXPECT_NEAR(test::EstimateFrequency(window, 0, 100.0, 500.0), 206.0, 0.1);
  EXPECT_NEAR(test::EstimateFrequency(window, 1, 100.0, 500.0), 194.0, 0.1);
  EXPECT_NEAR(test::ToneAmplitude(window, 0, 206.0), 0.5, 0.02);  // tone level 0.5
  EXPECT_NEAR(test::ToneAmplitude(window, 1, 194.0), 0.5, 0.02);
}

// Cue 0 starts at 10 s for two plays, cue 1 at 1600 s for four; each is heard from the step
// that starts it. Tones and noise are silenced so that only the cues are heard.
TEST(SequencePlayerRenderTest, DeepMeditationChantsFromItsCueTimes) {
  BuiltPreset deep(kPresetCatalogue[kDeepMeditation]);
  for (SegmentDef& segment : deep.def.segments) {
    if (IsSegmentEnd(segment)) break;
    segment.toneLevelStart = segment.toneLevelEnd = 0.0;
    segment.noiseLevelStart = segment.noiseLevelEnd = 0.0;
  }
  test::WavAudio chant;
  std::string error;
  ASSERT_TRUE(test::ReadWav16(SampleDirectory() + "chant.wav", &chant, &error)) << error;
  const double chantSteps = static_cast<double>(chant.Frames()) / chant.rate * 2.0;

  std::vector<int32_t> onsets;
  int audibleSteps[2] = {0, 0};  // before and after 1600 s
  bool wasAudible = false;
  RenderSteps(deep.preset, 50, [&](int32_t t, const auto& mix) {
    const bool audible = test::ChannelRms(mix, 0) > 1e-3;
    if (audible && !wasAudible) onsets.push_back(t);
    if (audible) ++audibleSteps[t < 1600000 ? 0 : 1];
    wasAudible = audible;
    return true;
  });
  EXPECT_EQ(onsets, (std::vector<int32_t>{10000, 1600000}));
  EXPECT_NEAR(audibleSteps[0] / chantSteps, 2.0, 0.1);
  EXPECT_NEAR(audibleSteps[1] / chantSteps, 4.0, 0.1);
}

}  // namespace
}  // namespace pulsewell
