// Whole presets rendered the way the offline renderer does it: BeginRun, then for every step
// Step(t), 22 050 frames of the tone generator and 22 050 frames of the cue mix pulled by
// hand. The result is checked by ear, that is by spectrum and level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/sample_directory.h"
#include "tests/support/wav_file.h"

namespace pulsewell {
namespace {

constexpr int kAcceleratedLearning = 0;
constexpr int kDeepMeditation = 6;
constexpr size_t kFramesPerStep = 22050;

using test::SampleDirectory;

class SequencePlayerRenderTest : public ::testing::Test {
 protected:
  SequencePlayerRenderTest() { platform::UseManualMixer(); }
  ~SequencePlayerRenderTest() override {
    cues.CloseAll();
    platform::ShutdownWaveOutput();
  }

  // Renders the selected preset from start to end; `onStep` sees each step's tone frames and
  // cue frames (interleaved stereo).
  template <typename OnStep>
  void RenderRun(int preset, OnStep onStep) {
    player.SelectPreset(preset);
    player.SetVolume(50);
    std::vector<int16_t> tones(kFramesPerStep * 2);
    std::vector<int16_t> mix(kFramesPerStep * 2);
    player.BeginRun();
    const int32_t durationMs = kPresetCatalogue[preset].durationSeconds * 1000;
    for (int32_t t = 0; t < durationMs; t += SequencePlayer::kStepMs) {
      player.Step(t);
      generator.RenderFrames(tones.data(), kFramesPerStep);
      platform::PullMixer(mix.data(), kFramesPerStep);
      onStep(t, tones, mix);
    }
  }

  ToneGenerator generator;
  CueBank cues;
  SequencePlayer player{generator, cues, SampleDirectory()};
};

TEST_F(SequencePlayerRenderTest, AcceleratedLearningPlays206And194HzInSegmentOne) {
  std::vector<int16_t> window;
  RenderRun(kAcceleratedLearning, [&](int32_t t, const auto& tones, const auto&) {
    if (t >= 200000 && t < 210000) window.insert(window.end(), tones.begin(), tones.end());
  });
  ASSERT_EQ(window.size(), 20 * kFramesPerStep * 2);
  EXPECT_NEAR(test::EstimateFrequency(window, 0, 100.0, 500.0), 206.0, 0.1);
  EXPECT_NEAR(test::EstimateFrequency(window, 1, 100.0, 500.0), 194.0, 0.1);
  EXPECT_NEAR(test::ToneAmplitude(window, 0, 206.0), 0.5, 0.02);  // tone level 0.5
  EXPECT_NEAR(test::ToneAmplitude(window, 1, 194.0), 0.5, 0.02);
}

// Cue 0 starts at 10 s for two plays, cue 1 at 1600 s for four; each is heard from the step
// that starts it.
TEST_F(SequencePlayerRenderTest, DeepMeditationChantsFromItsCueTimes) {
  test::WavAudio chant;
  std::string error;
  ASSERT_TRUE(test::ReadWav16(SampleDirectory() + "chant.wav", &chant, &error)) << error;
  const double chantSteps = static_cast<double>(chant.Frames()) / chant.rate * 2.0;

  std::vector<int32_t> onsets;
  int audibleSteps[2] = {0, 0};  // before and after 1600 s
  bool wasAudible = false;
  RenderRun(kDeepMeditation, [&](int32_t t, const auto&, const auto& mix) {
    const bool audible = test::ChannelRms(mix, 0) > 1e-3;
    if (audible && !wasAudible) onsets.push_back(t);
    if (audible) ++audibleSteps[t < 1600000 ? 0 : 1];
    wasAudible = audible;
  });
  EXPECT_EQ(onsets, (std::vector<int32_t>{10000, 1600000}));
  EXPECT_NEAR(audibleSteps[0] / chantSteps, 2.0, 0.1);
  EXPECT_NEAR(audibleSteps[1] / chantSteps, 4.0, 0.1);
}

}  // namespace
}  // namespace pulsewell
