// The session renderer in-process: what it writes is the tone generator's own frames from
// step time 0, step for step, with nothing delayed, lost or repeated (at full volume the
// mixer passes one device through unchanged).
#include <gtest/gtest.h>

#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "tools/render/session_renderer.h"

namespace pulsewell::render {
namespace {

constexpr int kSteps = 8;

// The first `kSteps` steps of `preset` as the player's step and the generator make them.
std::vector<int16_t> DirectFrames(int preset, uint32_t seed) {
  ToneGenerator generator;
  CueBank cues;
  SequencePlayer player(generator, cues, "/nonexistent/");
  player.SelectPreset(preset);
  player.SetVolume(100);
  generator.noise.seed = seed;
  player.BeginRun();
  std::vector<int16_t> frames(kSteps * kFramesPerStep * 2);
  for (int step = 0; step < kSteps; ++step) {
    player.Step(step * 500);
    generator.RenderFrames(frames.data() + step * kFramesPerStep * 2, kFramesPerStep);
  }
  cues.CloseAll();
  return frames;
}

TEST(RenderSession, WritesTheGeneratorsFramesFromStepZeroWithoutDelay) {
  for (const int preset : {0, 7}) {
    SessionSettings settings;
    settings.presetIndex = preset;
    settings.volumePercent = 100;
    settings.seed = 1234;
    settings.sampleDirectory = "/nonexistent/";
    std::vector<int16_t> rendered;
    std::string error;
    int steps = 0;
    // The sink ends the render after kSteps steps.
    EXPECT_FALSE(RenderSession(
        settings,
        [&](const int16_t* frames, size_t count) {
          EXPECT_EQ(count, kFramesPerStep);
          rendered.insert(rendered.end(), frames, frames + count * 2);
          return ++steps < kSteps;
        },
        error));
    EXPECT_EQ(error, "");
    const std::vector<int16_t> direct = DirectFrames(preset, 1234);
    ASSERT_EQ(rendered.size(), direct.size());
    size_t firstDifference = 0;
    while (firstDifference < direct.size() &&
           rendered[firstDifference] == direct[firstDifference]) {
      ++firstDifference;
    }
    EXPECT_EQ(firstDifference, direct.size())
        << "preset " << preset << ": frame " << firstDifference / 2 << " differs";
  }
}

}  // namespace
}  // namespace pulsewell::render
