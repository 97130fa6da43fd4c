// Edge fades on the manual mixer: each edge of a device's sound (start from silence, pause,
// restart, reset, running dry, a break between two sounds, volume to 0 and back, a volume step)
// moves no more per frame than the signal itself does, fades within 10 ms, and leaves every other
// frame as the mixer without fades gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "platform/wave/wave_layer.h"
#include "tests/platform/wave/wave_fixture.h"
#include "tests/support/audio_analysis.h"

namespace pulsewell::platform::test {
namespace {

using ::pulsewell::test::LargestStep;

constexpr size_t kToneFrames = 88200;
constexpr size_t kPulledFrames = 130000;
constexpr size_t kNear = 882;       // 20 ms
constexpr size_t kFadeLimit = 441;  // 10 ms

// Cosines, so that the sound starts at its peak: without a fade the first frame is a click.
std::vector<int16_t> Tone(double leftHz, double rightHz) {
  return StereoFrames(kToneFrames, [=](size_t i, int c) {
    const double hz = c == 0 ? leftHz : rightHz;
    return static_cast<int16_t>(std::lround(
        16000.0 * std::cos(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0)));
  });
}

enum class Act {
  kPause,
  kRestart,
  kReset,
  kQueueAnother,
  kBreakThenQueueInverted,
  kVolumeOff,
  kVolumeOn,
  kVolumeHalf
};
struct Action {
  size_t at;
  Act act;
};
struct EdgeCase {
  std::string name;
  std::vector<Action> actions;
  std::vector<size_t> edges;  // frames at which the sound starts or is cut
};

class EdgeFadeTest : public ::testing::TestWithParam<EdgeCase> {
 protected:
  void TearDown() override { ShutdownWaveOutput(); }

  // Plays the case's tone through a fresh manual mixer and returns what came out.
  std::vector<int16_t> Play(EdgeFades fades) {
    UseManualMixer(fades);
    const std::vector<int16_t> first = Tone(400.0, 410.0);
    const std::vector<int16_t> second = first;
    // Ends where the first begins, at its peak: following the first, it starts with a jump.
    std::vector<int16_t> inverted = first;
    for (int16_t& sample : inverted) sample = static_cast<int16_t>(-sample);
    Completions completions;
    HWAVEOUT device = Open(kCdFormat, &completions);
    WAVEHDR a = Header(const_cast<int16_t*>(first.data()), first.size() * 2);
    WAVEHDR b = Header(const_cast<int16_t*>(second.data()), second.size() * 2);
    WAVEHDR c = Header(inverted.data(), inverted.size() * 2);
    Queue(device, &a);
    std::vector<int16_t> out;
    size_t at = 0;
    for (const Action& action : GetParam().actions) {
      const std::vector<int16_t> part = Pull(action.at - at);
      out.insert(out.end(), part.begin(), part.end());
      at = action.at;
      switch (action.act) {
        case Act::kPause:
          waveOutPause(device);
          break;
        case Act::kRestart:
          waveOutRestart(device);
          break;
        case Act::kReset:
          waveOutReset(device);
          break;
        case Act::kQueueAnother:
          Queue(device, &b);
          break;
        case Act::kBreakThenQueueInverted:
          EXPECT_EQ(waveOutBreak(device), MMSYSERR_NOERROR);
          Queue(device, &c);
          break;
        case Act::kVolumeOff:
          waveOutSetVolume(device, 0);
          break;
        case Act::kVolumeOn:
          waveOutSetVolume(device, 0xFFFFFFFFu);
          break;
        case Act::kVolumeHalf:
          waveOutSetVolume(device, 0x7FFF7FFFu);
          break;
      }
    }
    const std::vector<int16_t> part = Pull(kPulledFrames - at);
    out.insert(out.end(), part.begin(), part.end());
    waveOutReset(device);
    waveOutClose(device);
    ShutdownWaveOutput();
    return out;
  }
};

TEST_P(EdgeFadeTest, EdgesAreNoSteeperThanTheSignalAndOnlyTheirSpansChange) {
  const std::vector<int16_t> plain = Play(EdgeFades::kOff);
  const std::vector<int16_t> faded = Play(EdgeFades::kOn);
  const int signalStep = LargestStep(Tone(400.0, 410.0), 1, kToneFrames);
  for (size_t edge : GetParam().edges) {
    const size_t from = edge > kNear ? edge - kNear : 0;
    EXPECT_GT(LargestStep(plain, from, edge + kNear), signalStep) << "no click at " << edge;
    EXPECT_LE(LargestStep(faded, from, edge + kNear), signalStep) << "edge at " << edge;
  }
  for (size_t i = 0; i < kPulledFrames; ++i) {
    if (plain[2 * i] == faded[2 * i] && plain[2 * i + 1] == faded[2 * i + 1]) continue;
    const bool nearEdge =
        std::any_of(GetParam().edges.begin(), GetParam().edges.end(),
                    [i](size_t edge) { return i + kFadeLimit > edge && i < edge + kFadeLimit; });
    ASSERT_TRUE(nearEdge) << "frame " << i << " changed away from every edge";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeFadeTest,
    ::testing::Values(
        EdgeCase{"StartThenRunDry", {}, {0, kToneFrames}},
        EdgeCase{"RunDryThenStartAgain", {{95000, Act::kQueueAnother}}, {0, kToneFrames, 95000}},
        EdgeCase{"PauseAndRestart",
                 {{20000, Act::kPause}, {30000, Act::kRestart}},
                 {0, 20000, 30000, kToneFrames + 10000}},
        // Queued while the first plays: the second follows it without a gap.
        EdgeCase{
            "BreakBetweenTwoSounds", {{20000, Act::kBreakThenQueueInverted}}, {0, kToneFrames}},
        EdgeCase{"ResetThenANewSound",
                 {{20000, Act::kReset}, {30000, Act::kQueueAnother}},
                 {0, 20000, 30000, 30000 + kToneFrames}},
        EdgeCase{"VolumeStepsDownAndUp",
                 {{20000, Act::kVolumeHalf}, {30000, Act::kVolumeOn}},
                 {0, 20000, 30000, kToneFrames}},
        EdgeCase{"VolumeToZeroAndBack",
                 {{20000, Act::kVolumeOff}, {30000, Act::kVolumeOn}},
                 {0, 20000, 30000, kToneFrames}}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace pulsewell::platform::test
