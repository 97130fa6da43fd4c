// The threaded player: Run on a sequencer thread and the tone generator's audio thread on the
// null sink, with the test acting as the user-interface thread. Steps are released by hand
// (OnStepTimer), so a whole preset runs in a moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/tone_stream.h"
#include "platform/message/message.h"
#include "platform/system/system.h"
#include "platform/wave/wave_mixer.h"
#include "player/sequence_player.h"
#include "tests/support/sample_directory.h"
#include "tests/support/wait_until.h"

namespace pulsewell {
namespace {

constexpr int kAcceleratedLearning = 0;
constexpr int kIntenseLearning = 1;
constexpr int kLightMeditation = 5;
constexpr int kDeepMeditation = 6;

using test::SampleDirectory;

using ::pulsewell::test::WaitUntil;

class SequencerRunTest : public ::testing::Test {
 protected:
  SequencerRunTest() {
    setenv("PULSEWELL_AUDIO", "null", 1);
    resets = 0;
    firstCueDeviceAtReset = false;
    completions = 0;
    lastCompleted = -1;
    running = this;
    SequencePlayer::SetResetPlayButtonHook(&OnResetPlayButton);
    SequencePlayer::SetRunCompletedHook(&OnRunCompleted);
    audioThread = platform::CreateThread(AudioThreadProc, &stream, nullptr);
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

  // Play from Stopped, returning once the run's first step is pushed.
  void StartRun() {
    player.Play();
    ASSERT_TRUE(WaitUntil([this] { return generator.LeftFrequency() != 0.0; }));
  }

  // One timer tick, returning once the sequencer has counted it.
  void Tick() {
    const uint32_t before = player.ElapsedMs();
    player.OnStepTimer();
    ASSERT_TRUE(WaitUntil([&] { return player.ElapsedMs() != before; }));
  }

  // One tick, returning once the following step is pushed (while the ramp moves).
  void Advance() {
    const double before = generator.LeftFrequency();
    Tick();
    ASSERT_TRUE(WaitUntil([&] { return generator.LeftFrequency() != before; }));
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

  ToneGenerator generator;
  ToneStream stream{generator};
  CueBank cues;
  SequencePlayer player{generator, cues, SampleDirectory()};
  platform::HANDLE_THREAD audioThread = nullptr;
  platform::HANDLE_THREAD sequencerThread = nullptr;
};

TEST_F(SequencerRunTest, IntenseLearningEndsAfterItsLastStepWithoutLoadingSegment23) {
  player.SelectPreset(kIntenseLearning);
  player.SetVolume(50);
  StartRun();
  // The selection left a release pending, so the run's first step is cut short.
  ASSERT_TRUE(WaitUntil([this] { return player.ElapsedMs() == 500u; }));
  for (int step = 2; step < 5400; ++step) {
    Tick();
    if (step == 123) {
      EXPECT_EQ(player.ElapsedMinutes(), 1u);
      EXPECT_EQ(player.ElapsedSeconds(), 1u);
    }
  }
  ASSERT_EQ(player.State(), Playing);
  EXPECT_EQ(player.ElapsedMs(), 2699500u);

  // Held after the step at 2699500: segment 22 near its end (segment 23 would be 307/293).
  player.Pause();
  EXPECT_NEAR(generator.LeftFrequency(), 306.74375, 1e-6);
  EXPECT_NEAR(generator.RightFrequency(), 292.75625, 1e-6);
  EXPECT_EQ(resets, 0);

  player.Play();  // the next step time is the duration: the run ends
  ExpectReset();
  ASSERT_TRUE(WaitUntil([] { return completions == 1; })) << "a run that reached its end";
  EXPECT_EQ(lastCompleted, kIntenseLearning);
}

TEST_F(SequencerRunTest, PauseHoldsTheRunAndPlayGoesOnWithoutRepeatingAStep) {
  player.SetVolume(50);
  StartRun();
  Advance();
  const double left500 = generator.LeftFrequency();
  Advance();
  const double left1000 = generator.LeftFrequency();

  player.Pause();
  EXPECT_EQ(player.State(), Paused);
  EXPECT_EQ(player.ElapsedMs(), 1500u);  // the interrupted step is counted at once
  EXPECT_FALSE(generator.IsRunning());
  EXPECT_EQ(generator.LeftFrequency(), left1000);

  player.Play();
  EXPECT_TRUE(generator.IsRunning());
  EXPECT_EQ(player.ElapsedMs(), 1500u);
  EXPECT_NEAR(generator.LeftFrequency(), left1000 + (left1000 - left500), 1e-9);
  Advance();
  EXPECT_EQ(player.ElapsedMs(), 2000u);
  EXPECT_NEAR(generator.LeftFrequency(), left1000 + 2 * (left1000 - left500), 1e-9);
  EXPECT_EQ(resets, 0);
}

TEST_F(SequencerRunTest, StopEndsTheRunAndAStopWhileStoppedCutsTheNextFirstStepShort) {
  StartRun();
  EXPECT_EQ(player.ElapsedMs(), 0u);  // an ordinary first step waits for a tick
  player.Stop();
  ExpectReset();
  EXPECT_EQ(completions, 0) << "a stopped run did not reach its end";

  player.Stop();  // while stopped: the release stays pending
  player.Play();
  // The generator starts once the new run's first step is in, never on the last run's silence.
  EXPECT_TRUE(generator.IsRunning());
  EXPECT_NE(generator.LeftFrequency(), 0.0);
  EXPECT_TRUE(WaitUntil([this] { return player.ElapsedMs() == 500u; }));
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
    // The selection's pending release cuts the first step short; the water starts at 10000.
    ASSERT_TRUE(WaitUntil([this] { return player.ElapsedMs() == 500u; }));
    for (int step = 2; step <= 21; ++step) Tick();
    ASSERT_TRUE(WaitUntil([this] { return cues.SlotDevice(0) != nullptr; }));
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

TEST_F(SequencerRunTest, TheStepTimerIsDispatchedByTheMessageLoop) {
  ASSERT_EQ(player.SelectedIndex(), kAcceleratedLearning);  // no selection, no pending release
  StartRun();
  platform::MSG message;
  ASSERT_TRUE(WaitUntil([&] {
    while (platform::PeekMessage(&message, nullptr, 0, 0, true)) {
      platform::DispatchMessage(&message);
    }
    return player.ElapsedMs() >= 500u;
  }));
}

}  // namespace
}  // namespace pulsewell
