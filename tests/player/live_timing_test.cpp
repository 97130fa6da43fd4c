// Live playback against the render, in real time through the file: sink: the threaded player,
// the tone stream and the cue bank as the program runs them, what the mixer recorded read back
// and measured. Every step is heard where the render has it, the whole session is heard, and a
// cue sounds where the render has it relative to the tones.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/tone_stream.h"
#include "platform/system/system.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "player/session_render.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/rendered_samples.h"
#include "tests/support/sample_directory.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/wait_until.h"
#include "tests/support/wav_file.h"

namespace pulsewell {
namespace {

constexpr int kUserSlot = kPresetCount;
constexpr size_t kRate = 44100;
constexpr size_t kBuffer = ToneStream::kFramesPerBuffer;  // the live stream's buffer: 46 ms

struct Segment {
  double hz;
  double level;
};

// Tones only (the same frequency in both ears, no noise), one segment a second, and optionally
// one cue playing the water sample once.
std::unique_ptr<UserPreset> TimelinePreset(const std::vector<Segment>& segments, int cueSecond) {
  auto user = std::make_unique<UserPreset>();
  user->name = "Timing";
  user->description = L"Timing.";
  user->def.durationSeconds = static_cast<int32_t>(segments.size());
  user->def.description = user->description.c_str();
  for (const Segment& g : segments) {
    user->segments.push_back({g.hz, g.hz, 0, 0, 1, g.level, g.level, 0, 0});
  }
  user->def.segments = user->segments.data();
  user->def.segmentCount = static_cast<int32_t>(user->segments.size());
  if (cueSecond >= 0) {
    user->cuePaths = {test::SampleDirectory() + "waterrunning.wav"};
    user->cues = {{cueSecond, 1, user->cuePaths[0].c_str(), 1.0}};
    user->def.cues = user->cues.data();
    user->def.cueCount = 1;
  }
  return user;
}

PresetShelf ShelfOf(std::unique_ptr<UserPreset> user) {
  UserPresetList list;
  list.push_back(std::move(user));
  return PresetShelf(std::move(list));
}

PresetShelf Timeline(const std::vector<Segment>& segments, int cueSecond) {
  return ShelfOf(TimelinePreset(segments, cueSecond));
}

std::atomic<int> completions{0};

// Frame of the first sample at or after `from` whose magnitude is above `level`.
size_t FirstAbove(const std::vector<int16_t>& stereo, size_t from, int level) {
  for (size_t f = from; f < stereo.size() / 2; ++f) {
    if (std::abs(stereo[2 * f]) > level || std::abs(stereo[2 * f + 1]) > level) return f;
  }
  return stereo.size() / 2;
}

size_t LastAbove(const std::vector<int16_t>& stereo, int level) {
  for (size_t f = stereo.size() / 2; f > 0; --f) {
    if (std::abs(stereo[2 * f - 2]) > level || std::abs(stereo[2 * f - 1]) > level) return f - 1;
  }
  return 0;
}

double HzAt(const std::vector<int16_t>& stereo, size_t first, size_t count) {
  return test::EstimateFrequency(test::Frames(stereo, first, count), 0, 100.0, 1000.0);
}

class LiveTiming : public ::testing::Test {
 protected:
  explicit LiveTiming(PresetShelf timeline) : shelf(std::move(timeline)) {}
  ~LiveTiming() override {
    platform::RequestQuit();
    if (sequencerThread != nullptr) platform::JoinThread(sequencerThread);
    if (audioThread != nullptr) platform::JoinThread(audioThread);
    SequencePlayer::SetRunCompletedHook(nullptr);
    cues.CloseAll();
    platform::ShutdownWaveOutput();
    platform::ClearQuit();
    unsetenv("PULSEWELL_AUDIO");
  }

  // What the render of the selected preset plays, at full volume.
  std::vector<int16_t> Render() {
    RenderSettings settings;
    settings.volumePercent = 100;
    return test::RenderSamples(*player.SelectedPreset(), settings);
  }

  // Plays the selected preset live to its end into the file: sink and reads it back.
  std::vector<int16_t> PlayLive() {
    setenv("PULSEWELL_AUDIO", ("file:" + (directory.Path() / "live.wav").string()).c_str(), 1);
    completions = 0;
    SequencePlayer::SetRunCompletedHook([](int32_t) { ++completions; });
    audioThread = platform::CreateThread(AudioThreadProc, &stream, nullptr);
    sequencerThread = platform::CreateThread(SequencerThreadProc, &player, nullptr);
    player.SetVolume(100);
    player.Play();
    EXPECT_TRUE(test::WaitUntil([] { return completions == 1; }));
    platform::RequestQuit();
    platform::JoinThread(sequencerThread);
    platform::JoinThread(audioThread);
    sequencerThread = audioThread = nullptr;
    cues.CloseAll();
    platform::ShutdownWaveOutput();  // completes the file
    test::WavAudio live;
    std::string error;
    EXPECT_TRUE(test::ReadWav16((directory.Path() / "live.wav").string(), &live, &error)) << error;
    return live.samples;
  }

  test::TemporaryDirectory directory;
  PresetShelf shelf;
  ToneGenerator generator;
  ToneStream stream{generator};
  CueBank cues;
  SequencePlayer player{generator, cues, test::SampleDirectory(), &shelf};
  platform::HANDLE_THREAD audioThread = nullptr;
  platform::HANDLE_THREAD sequencerThread = nullptr;
};

class EverySegment : public LiveTiming {
 protected:
  EverySegment()
      : LiveTiming(Timeline({{300, 0.5}, {450, 0.5}, {600, 0.5}, {250, 0.5}, {380, 0.5}}, -1)) {}
};

// A timeline of 1 s segments: each is heard, from the first frame of the run, each change
// within one buffer of its place, and the session lasts its length within a buffer.
TEST_F(EverySegment, IsHeardInItsPlaceAndTheWholeSessionIsHeard) {
  player.SelectPreset(kUserSlot);
  ASSERT_EQ(player.SelectedIndex(), kUserSlot);
  const std::vector<int16_t> rendered = Render();
  const std::vector<int16_t> live = PlayLive();
  const size_t start = FirstAbove(live, 0, 0);
  ASSERT_LT(start, live.size() / 2) << "nothing was heard";
  const size_t end = LastAbove(live, 0) + 1;
  const size_t renderedLength = LastAbove(rendered, 0) + 1;
  EXPECT_NEAR(static_cast<double>(end - start), static_cast<double>(renderedLength),
              static_cast<double>(kBuffer));
  const double hz[] = {300, 450, 600, 250, 380};
  for (size_t s = 0; s < 5; ++s) {
    // The middle of each second, and both sides of each change a buffer away from it.
    EXPECT_NEAR(HzAt(live, start + s * kRate + kRate / 4, kRate / 2), hz[s], 0.5) << s;
    if (s == 0) continue;
    const size_t change = start + s * kRate;
    EXPECT_NEAR(HzAt(live, change - kBuffer - 4096, 4096), hz[s - 1], 15.0) << s;
    EXPECT_NEAR(HzAt(live, change + kBuffer, 4096), hz[s], 15.0) << s;
  }
}

class CueAgainstTones : public LiveTiming {
 protected:
  CueAgainstTones() : LiveTiming(Timeline({{440, 0.5}, {440, 0.5}, {440, 0.0}, {440, 0.0}}, 2)) {}
};

// The tones stop at 2 s and the water cue starts there: live, the time between the last tone
// and the cue is the render's within 50 ms (the tones rendered ahead are not heard sooner).
TEST_F(CueAgainstTones, SoundsWhereTheRenderHasItRelativeToTheTones) {
  player.SelectPreset(kUserSlot);
  ASSERT_EQ(player.SelectedIndex(), kUserSlot);
  const std::vector<int16_t> rendered = Render();
  const std::vector<int16_t> live = PlayLive();
  const auto gap = [](const std::vector<int16_t>& stereo) {
    const size_t start = FirstAbove(stereo, 0, 0);
    // The tones' end: the first of 50 silent frames after 1.5 s of them.
    size_t f = start + kRate + kRate / 2;
    for (size_t silent = 0; f < stereo.size() / 2 && silent < 50; ++f) {
      silent = stereo[2 * f] == 0 && stereo[2 * f + 1] == 0 ? silent + 1 : 0;
    }
    const size_t tonesEnd = f - 50;
    return static_cast<double>(FirstAbove(stereo, tonesEnd, 0)) - static_cast<double>(tonesEnd);
  };
  EXPECT_NEAR(gap(live), gap(rendered), 0.05 * kRate);
}

// Silent tones and the water sample from 0 s over three 1 s segments, the second at a cue mix
// of 0.25: the tones keep the fast path, and only the cues hear the mix.
PresetShelf CueMixTimeline() {
  std::unique_ptr<UserPreset> user = TimelinePreset({{440, 0.0}, {440, 0.0}, {440, 0.0}}, 0);
  user->palettes.resize(3);
  user->palettes[1].mixStart = user->palettes[1].mixEnd = 0.25;
  user->def.palettes = user->palettes.data();
  return ShelfOf(std::move(user));
}

class CueMixLive : public LiveTiming {
 protected:
  CueMixLive() : LiveTiming(CueMixTimeline()) {}
};

// Live, the cue is quieter through the second segment by the render's own ratio.
TEST_F(CueMixLive, TheCueFollowsTheSegmentsMixAsInTheRender) {
  player.SelectPreset(kUserSlot);
  ASSERT_EQ(player.SelectedIndex(), kUserSlot);
  const std::vector<int16_t> rendered = Render();
  const std::vector<int16_t> live = PlayLive();
  // The middle half of seconds 1 and 2, from the first frame heard.
  const auto ratio = [](const std::vector<int16_t>& stereo) {
    const size_t start = FirstAbove(stereo, 0, 0);
    const auto rms = [&](size_t second) {
      return test::ChannelRms(test::Frames(stereo, start + second * kRate + kRate / 4, kRate / 2),
                              0);
    };
    return rms(1) / rms(0);
  };
  const double expected = ratio(rendered);
  EXPECT_LT(expected, 0.35);
  EXPECT_GT(expected, 0.15);
  EXPECT_NEAR(ratio(live), expected, 0.03);
}

// Three 1 s segments with a palette and a fade in: a monaural pair with a square tone beside
// it, then an isochronic voice, then the pair again; no noise, so the sound repeats exactly.
PresetShelf PaletteTimeline() {
  auto user = std::make_unique<UserPreset>();
  user->name = "Palette";
  user->description = L"Palette.";
  user->segments = {{300, 300, 20, 20, 1, 0.5, 0.5, 0, 0},
                    {400, 400, 10, 10, 1, 0.5, 0.5, 0, 0},
                    {300, 300, 20, 20, 1, 0.5, 0.5, 0, 0}};
  user->palettes.resize(3);
  user->palettes[0].kind = user->palettes[2].kind = VoiceKind::kMonaural;
  user->palettes[0].voices = {
      VoiceDef{VoiceKind::kTone, WaveShape::kSquare, 250, 250, 0, 0, 0.2, 0.2}};
  user->palettes[1].kind = VoiceKind::kIsochronic;
  PresetRecord& def = user->def;
  def.durationSeconds = 3;
  def.description = user->description.c_str();
  def.segments = user->segments.data();
  def.segmentCount = 3;
  def.palettes = user->palettes.data();
  def.fadeInSeconds = 1;
  UserPresetList list;
  list.push_back(std::move(user));
  return PresetShelf(std::move(list));
}

class PaletteLive : public LiveTiming {
 protected:
  PaletteLive() : LiveTiming(PaletteTimeline()) {}
};

// Live through the file: sink, a palette timeline is its render frame for frame, fade and
// voice bank included, once the live sound's start is lined up with the render's.
TEST_F(PaletteLive, PlaysTheRendersFramesThroughTheVoiceBank) {
  player.SelectPreset(kUserSlot);
  ASSERT_EQ(player.SelectedIndex(), kUserSlot);
  const std::vector<int16_t> rendered = Render();
  const std::vector<int16_t> live = PlayLive();
  // The offset at which 1,000 frames from the middle of the fade match exactly.
  const size_t probe = kRate / 2;
  size_t offset = live.size();
  for (size_t d = 0; d + probe + 1000 < live.size() / 2 && offset == live.size(); ++d) {
    if (std::equal(rendered.begin() + 2 * probe, rendered.begin() + 2 * (probe + 1000),
                   live.begin() + 2 * (d + probe))) {
      offset = d;
    }
  }
  ASSERT_LT(offset, live.size()) << "the live sound never matches the render";
  // From a quarter second in to a quarter second before the end: every frame.
  for (size_t f = kRate / 4; f < 3 * kRate - kRate / 4; ++f) {
    ASSERT_EQ(live[2 * (offset + f)], rendered[2 * f]) << f;
    ASSERT_EQ(live[2 * (offset + f) + 1], rendered[2 * f + 1]) << f;
  }
}

}  // namespace
}  // namespace pulsewell
