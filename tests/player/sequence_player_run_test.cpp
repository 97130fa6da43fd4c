// The threaded player: Run on a sequencer thread and the tone generator's audio thread on the
// manual mixer, with the test acting as the user-interface thread and as the listener: the
// tone stream is the player's clock, and time passes only as the test pulls frames, so a whole
// preset runs in a moment and every run is frame for frame the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/tone_stream.h"
#include "platform/system/system.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "player/session_render.h"
#include "player/step_push.h"
#include "player/timeline_stepper.h"
#include "tests/support/sample_directory.h"
#include "tests/support/wait_until.h"

namespace pulsewell {
namespace {

constexpr int kAcceleratedLearning = 0;
constexpr int kLightMeditation = 5;
constexpr int kDeepMeditation = 6;
constexpr int kUserSlot = kPresetCount;
constexpr uint32_t kSeed = 77;

using test::SampleDirectory;

using ::pulsewell::test::WaitUntil;

// Four 1 s segments, each a tone of its own (the third a ramp), no cues: slot 9.
PresetShelf SecondSegments() {
  auto user = std::make_unique<UserPreset>();
  user->name = "Seconds";
  user->description = L"Four seconds.";
  user->def.durationSeconds = 4;
  user->def.description = user->description.c_str();
  user->segments = {{300, 300, 10, 10, 1, 0.5, 0.5, 0.2, 0.2},
                    {450, 450, 6, 6, 1, 0.4, 0.4, 0.0, 0.0},
                    {600, 700, 6, 12, 1, 0.6, 0.3, 0.1, 0.3},
                    {250, 250, 4, 4, 1, 0.5, 0.5, 0.5, 0.5}};
  user->def.segments = user->segments.data();
  user->def.segmentCount = 4;
  // The same four seconds with a palette (slot 10): monaural and isochronic voices, a further
  // voice, pink and white noise, through the voice bank.
  auto palette = std::make_unique<UserPreset>();
  palette->name = "Palette seconds";
  palette->description = L"Four seconds, more voices.";
  palette->def.durationSeconds = 4;
  palette->def.description = palette->description.c_str();
  palette->segments = user->segments;
  palette->palettes.resize(4);
  palette->palettes[0].kind = VoiceKind::kMonaural;
  palette->palettes[0].pinkStart = palette->palettes[0].pinkEnd = 0.2;
  palette->palettes[1].kind = VoiceKind::kIsochronic;
  palette->palettes[2].voices.push_back(
      VoiceDef{VoiceKind::kBinaural, WaveShape::kSine, 200, 220, 8, 8, 0.2, 0.3});
  palette->palettes[2].whiteStart = 0.1;
  palette->palettes[2].whiteEnd = 0.2;
  palette->def.segments = palette->segments.data();
  palette->def.segmentCount = 4;
  palette->def.palettes = palette->palettes.data();
  UserPresetList list;
  list.push_back(std::move(user));
  list.push_back(std::move(palette));
  return PresetShelf(std::move(list));
}

// Buffers the tone device (the first one opened; cues come later) has queued.
size_t QueuedToneBuffers() {
  platform::wave_detail::Layer& layer = platform::wave_detail::TheLayer();
  std::lock_guard lock(layer.mutex);
  return layer.devices.empty() ? 0 : layer.devices.front()->queue.Size();
}

class SequencerRunTest : public ::testing::Test {
 protected:
  SequencerRunTest() {
    platform::UseManualMixer();
    resets = 0;
    firstCueDeviceAtReset = false;
    completions = 0;
    lastCompleted = -1;
    running = this;
    SequencePlayer::SetResetPlayButtonHook(&OnResetPlayButton);
    SequencePlayer::SetRunCompletedHook(&OnRunCompleted);
    audioThread = platform::CreateThread(
        [](void* argument) -> uint32_t {
          static_cast<ToneStream*>(argument)->Run(kSeed);
          return 0;
        },
        &stream, nullptr);
    sequencerThread = platform::CreateThread(SequencerThreadProc, &player, nullptr);
  }
  ~SequencerRunTest() override {
    platform::RequestQuit();
    platform::JoinThread(sequencerThread);
    platform::JoinThread(audioThread);
    SequencePlayer::SetResetPlayButtonHook(nullptr);
    SequencePlayer::SetRunCompletedHook(nullptr);
    running = nullptr;
    cues.CloseAll();
    platform::ShutdownWaveOutput();
    platform::ClearQuit();
  }

  // Notes whether the old cues were still in place when the run ended.
  static void OnResetPlayButton() {
    firstCueDeviceAtReset = running.load()->cues.SlotDevice(0) != nullptr;
    ++resets;
  }

  static void OnRunCompleted(int32_t presetIndex) {
    lastCompleted = presetIndex;
    ++completions;
  }

  // Play from Stopped, returning once the run's first step is pushed (the sequencer thread
  // may not have reached its loop yet, and then begins the run itself).
  void StartRun() {
    player.Play();
    ASSERT_TRUE(WaitUntil([this] { return generator.LeftFrequency() != 0.0; }));
  }

  // Listens (pulls the mix, `chunk` frames at a time, once the stream has filled its ring or
  // after a short spin) until `done` holds.
  template <typename Done>
  bool ListenUntil(Done done, size_t chunk = 20480) {
    std::vector<int16_t> frames(2 * chunk);
    return WaitUntil([&] {
      if (done()) return true;
      for (int spin = 0; spin < 2000 && QueuedToneBuffers() < ToneStream::kBufferCount; ++spin) {
        std::this_thread::yield();
      }
      platform::PullMixer(frames.data(), chunk);
      return false;
    });
  }

  // Listens to one more step.
  void Step() {
    const uint32_t target = player.ElapsedMs() / 500 * 500 + 500;
    ASSERT_TRUE(ListenUntil([&] { return player.ElapsedMs() >= target; }, 512))
        << target << " heard " << player.ElapsedMs() << " state " << player.State() << " running "
        << generator.IsRunning();
  }

  void ExpectReset() {
    EXPECT_EQ(player.State(), Stopped);
    EXPECT_EQ(player.ElapsedMs(), 0u);
    EXPECT_EQ(generator.LeftFrequency(), 0.0);
    EXPECT_EQ(generator.RightFrequency(), 0.0);
    EXPECT_FALSE(generator.IsRunning());
    EXPECT_EQ(resets, 1);
  }

  static inline std::atomic<int> resets{0};
  static inline std::atomic<int> completions{0};
  static inline std::atomic<int32_t> lastCompleted{-1};
  static inline std::atomic<bool> firstCueDeviceAtReset{false};
  static inline std::atomic<SequencerRunTest*> running{nullptr};

  const PresetShelf shelf = SecondSegments();
  ToneGenerator generator;
  ToneStream stream{generator};
  CueBank cues;
  SequencePlayer player{generator, cues, SampleDirectory(), &shelf};
  platform::HANDLE_THREAD audioThread = nullptr;
  platform::HANDLE_THREAD sequencerThread = nullptr;
};

TEST_F(SequencerRunTest, ARunEndsOnceItsLastFrameIsHeard) {
  player.SelectPreset(kUserSlot);
  player.SetVolume(50);
  StartRun();
  ASSERT_TRUE(ListenUntil([this] { return player.ElapsedMs() >= 3000u; }, 512));
  EXPECT_EQ(player.ElapsedMinutes(), 0u);
  EXPECT_EQ(player.ElapsedSeconds(), 3u);
  // The last step, finely, so as not to listen past the end.
  ASSERT_TRUE(ListenUntil([this] { return player.ElapsedMs() >= 3500u; }, 512));
  ASSERT_EQ(player.State(), Playing);

  // Held in the last step: its values are the last ones handed in.
  player.Pause();
  const StepValues last = TimelineStepper(*player.SelectedPreset()).At(7);
  EXPECT_EQ(generator.LeftFrequency(), last.leftHz);
  EXPECT_EQ(generator.RightFrequency(), last.rightHz);
  EXPECT_EQ(resets, 0);

  player.Play();
  ASSERT_TRUE(ListenUntil([] { return completions == 1; }, 512)) << "a run that reached its end";
  ExpectReset();
  EXPECT_EQ(lastCompleted, kUserSlot);
}

// Pauses hold the sound and the timeline where they are: no step is taken or counted for
// them, however many come and however fast, and an even number of toggles changes nothing.
TEST_F(SequencerRunTest, PausesNeverMoveTheTimeline) {
  player.SetVolume(50);
  StartRun();
  Step();
  Step();
  player.Pause();
  EXPECT_EQ(player.State(), Paused);
  EXPECT_FALSE(generator.IsRunning());
  std::vector<int16_t> frames(2 * 8192);
  // What was played before the pause is reported by the next pull; then nothing moves.
  platform::PullMixer(frames.data(), 8192);
  const uint32_t elapsed = player.ElapsedMs();
  for (int i = 0; i < 20; ++i) platform::PullMixer(frames.data(), 8192);  // 3.7 s paused
  EXPECT_EQ(player.ElapsedMs(), elapsed);
  for (int toggle = 0; toggle < 1000; ++toggle) {
    player.Play();
    player.Pause();
  }
  EXPECT_EQ(player.State(), Paused);
  EXPECT_EQ(player.ElapsedMs(), elapsed);

  player.Play();
  EXPECT_TRUE(generator.IsRunning());
  Step();
  EXPECT_LT(player.ElapsedMs(), elapsed + 1000) << "no step was skipped";
  EXPECT_EQ(resets, 0);
}

TEST_F(SequencerRunTest, StopEndsTheRunAndANewRunStartsFromItsFirstStep) {
  StartRun();
  player.Stop();
  ExpectReset();
  EXPECT_EQ(completions, 0) << "a stopped run did not reach its end";

  player.Stop();  // while stopped: no step is left pending for the next run
  const StepValues first = TimelineStepper(*player.SelectedPreset()).At(0);
  player.Play();
  // The generator starts once the new run's first step is in, never on the last run's silence.
  EXPECT_TRUE(generator.IsRunning());
  EXPECT_EQ(generator.LeftFrequency(), first.leftHz);
  Step();
  EXPECT_EQ(player.ElapsedMs(), 500u);
}

TEST_F(SequencerRunTest, SelectPresetEndsTheRunBeforeLoadingTheNewCues) {
  struct Case {
    int next;
    bool pausedFirst;
  };
  const Case cases[] = {
      {kDeepMeditation, false}, {kLightMeditation, false}, {kDeepMeditation, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.next << (c.pausedFirst ? " paused" : ""));
    resets = 0;
    player.SelectPreset(kLightMeditation);
    player.SetVolume(50);
    StartRun();
    // The water starts at 10 s.
    ASSERT_TRUE(ListenUntil([this] { return cues.SlotDevice(0) != nullptr; }));
    EXPECT_GE(player.ElapsedMs(), 10000u);
    if (c.pausedFirst) player.Pause();

    player.SelectPreset(c.next);
    ExpectReset();
    EXPECT_TRUE(firstCueDeviceAtReset);
    EXPECT_EQ(player.SelectedIndex(), c.next);
    EXPECT_STREQ(player.Description(), kPresetCatalogue[c.next].description);
    EXPECT_TRUE(cues.SlotLoaded(0));
    EXPECT_EQ(cues.SlotLoaded(1), c.next == kDeepMeditation);
    EXPECT_EQ(cues.SlotDevice(0), nullptr);  // loaded afresh, not started
    EXPECT_EQ(completions, 0) << "a run cut off by a choice did not reach its end";
  }
}

// Live, each step takes effect at exactly its first frame and the whole run is heard: what the
// mixer plays is frame for frame the render of the same preset at the same seed.
TEST_F(SequencerRunTest, LivePlaybackIsTheRenderFrameForFrame) {
  player.SelectPreset(kUserSlot);
  // At full volume the mix is the generator's frames unchanged: the render without a mixer.
  player.SetVolume(100);
  ToneGenerator reference;
  reference.noise.seed = kSeed;
  TimelineStepper timeline(*player.SelectedPreset());
  std::vector<int16_t> rendered(2 * kFramesPerStep * static_cast<size_t>(timeline.StepCount()));
  for (int32_t step = 0; step < timeline.StepCount(); ++step) {
    const StepValues values = timeline.At(step);
    reference.SetParameters(values.leftHz, values.rightHz, values.toneLevel, values.noiseLevel);
    reference.RenderFrames(rendered.data() + 2 * kFramesPerStep * step, kFramesPerStep);
  }
  StartRun();
  std::vector<int16_t> live;
  std::vector<int16_t> block(2 * 1024);
  // A pull never runs the device dry: three buffers queued hold at least one whole one.
  while (live.size() < rendered.size() && player.State() == Playing) {
    ASSERT_TRUE(WaitUntil([&] { return QueuedToneBuffers() >= 3 || player.ElapsedMs() >= 3900; }));
    platform::PullMixer(block.data(), 1024);
    live.insert(live.end(), block.begin(), block.end());
  }
  ASSERT_GE(live.size(), 2u * 39 * 4410);
  size_t same = 0;
  while (same < 2 * 39 * 4410 && live[same] == rendered[same]) ++same;
  EXPECT_EQ(same, 2u * 39 * 4410) << "frame " << same / 2 << " differs: " << live[same] << " "
                                  << rendered[same] << " " << live[same + 2] << " "
                                  << rendered[same + 2];
  ASSERT_TRUE(ListenUntil([] { return completions == 1; }));
}

// A seek, playing and paused, goes on frame for frame as the whole run has it at the new place
// (the tones' phases and the noise included); the elapsed time is the new place at once. The
// frames queued before the seek may still come first: the render's frames are looked for
// after them.
// The plain pair, and a palette through the voice bank (slot 10), whose voices, gates and
// noises a seek must reach as playing through does.
class SequencerSeekTest : public SequencerRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(SequencerSeekTest, ASeekGoesOnAsTheWholeRunHasItThere) {
  player.SelectPreset(GetParam());
  player.SetVolume(100);
  ToneGenerator reference;
  reference.noise.seed = kSeed;
  TimelineStepper timeline(*player.SelectedPreset());
  std::vector<int16_t> rendered(2 * kFramesPerStep * static_cast<size_t>(timeline.StepCount()));
  for (int32_t step = 0; step < timeline.StepCount(); ++step) {
    PushTones(timeline.At(step), reference);
    reference.RenderFrames(rendered.data() + 2 * kFramesPerStep * step, kFramesPerStep);
  }
  const auto expectFrom = [&](int64_t ms) {
    SCOPED_TRACE(ms);
    const size_t first = static_cast<size_t>(ms * 44100 / 1000);
    std::vector<int16_t> heard;
    std::vector<int16_t> block(2 * 1024);
    // The frames queued before (a ring at most), then the quarter second looked for.
    const size_t wanted = 2 * (ToneStream::kBufferCount * ToneStream::kFramesPerBuffer + 12288);
    while (heard.size() < wanted && player.State() != Stopped) {
      // Near the run's end the ring empties: the last 200 ms are pulled as they come.
      ASSERT_TRUE(WaitUntil([&] {
        return QueuedToneBuffers() >= 3 || player.ElapsedMs() >= 3800 || player.State() == Stopped;
      }));
      platform::PullMixer(block.data(), 1024);
      heard.insert(heard.end(), block.begin(), block.end());
    }
    const size_t length = 2 * 11025;  // a quarter second, over a step boundary for some
    ASSERT_LE(2 * first + length, rendered.size());
    const auto at = std::search(heard.begin(), heard.end(), rendered.begin() + 2 * first,
                                rendered.begin() + 2 * first + length);
    EXPECT_NE(at, heard.end()) << "the frames from " << ms << " ms were not heard";
  };
  StartRun();
  Step();
  ASSERT_EQ(player.Seek(2300), SequencePlayer::SeekResult::Moved);
  EXPECT_EQ(player.ElapsedMs(), 2300u);
  expectFrom(2300);
  // On from there: reached from the place sought before, not from the start.
  ASSERT_EQ(player.Seek(2900), SequencePlayer::SeekResult::Moved);
  expectFrom(2900);
  player.Pause();
  ASSERT_EQ(player.Seek(700), SequencePlayer::SeekResult::Moved);
  EXPECT_EQ(player.ElapsedMs(), 700u);
  EXPECT_EQ(player.State(), Paused);
  player.Play();
  expectFrom(700);
  // Back to the start, then before it (clamped).
  ASSERT_EQ(player.Seek(-5000), SequencePlayer::SeekResult::Moved);
  EXPECT_EQ(player.ElapsedMs(), 0u);
  expectFrom(0);
  EXPECT_EQ(completions, 0);
  // Past the end: the run ends as reaching the end does.
  ASSERT_EQ(player.Seek(60000), SequencePlayer::SeekResult::Ended);
  ASSERT_TRUE(ListenUntil([] { return completions == 1; }));
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(player.State(), Stopped);
  EXPECT_EQ(player.Seek(1000), SequencePlayer::SeekResult::Ignored) << "no run to move";
}
INSTANTIATE_TEST_SUITE_P(PlainAndPalette, SequencerSeekTest,
                         ::testing::Values(kUserSlot, kUserSlot + 1), [](const auto& tested) {
                           return std::string(tested.param == kUserSlot ? "Plain" : "Palette");
                         });

}  // namespace
}  // namespace pulsewell
