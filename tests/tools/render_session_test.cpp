// The session renderer in-process: what it writes is the tone generator's own frames from
// step time 0, step for step, with nothing delayed, lost or repeated (at full volume the
// mixer passes one device through unchanged).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "tests/support/sample_directory.h"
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

// Frames [first, first + count) of `preset`'s render at seed 5, rendered as a part.
std::vector<int16_t> RenderPart(int preset, int64_t first, int64_t count) {
  SessionSettings settings;
  settings.presetIndex = preset;
  settings.seed = 5;
  settings.firstFrame = first;
  settings.frameCount = count;
  settings.sampleDirectory = test::SampleDirectory();
  std::vector<int16_t> frames;
  std::string error;
  EXPECT_TRUE(RenderSession(
      settings,
      [&](const int16_t* block, size_t n) {
        frames.insert(frames.end(), block, block + 2 * n);
        return true;
      },
      error))
      << error;
  return frames;
}

// A part starts mid-step with the noise, the tone phases, the cue's place in its sample and its
// loop count where the whole render has them. Deep Meditation's chant (12 s at 22 050 Hz) starts
// at 10 s for two plays: the parts lie in its second play and across its end.
TEST(RenderSession, APartIsFrameForFrameThatPartOfTheWholeRender) {
  const struct {
    int preset;
    int64_t first;
    int64_t count;
  } cases[] = {
      {0, 100 * kSampleRate + 3, 2 * kSampleRate},
      {6, 25 * kSampleRate + 7, 2 * kSampleRate},
      {6, 33 * kSampleRate + 1234, 3 * kSampleRate},
      {7, SessionFrames(7) - kSampleRate / 3, kSampleRate},  // past the end: up to it
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> whole = RenderPart(c.preset, 0, c.first + c.count);
    const std::vector<int16_t> part = RenderPart(c.preset, c.first, c.count);
    const int64_t expected = std::min(c.count, SessionFrames(c.preset) - c.first);
    ASSERT_EQ(part.size(), static_cast<size_t>(2 * expected)) << "preset " << c.preset;
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 2 * c.first))
        << "preset " << c.preset << " from frame " << c.first;
  }
}

}  // namespace
}  // namespace pulsewell::render
