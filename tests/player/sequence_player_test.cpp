// The player's timeline driven synchronously through BeginRun and Step, against the real tone
// generator and cue bank on the manual mixer (no sequencer thread, nothing real time).
#include "player/sequence_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"
#include "tests/support/sample_directory.h"

namespace pulsewell {
namespace {

// Indexes into kPresetCatalogue. The tests count on the cues behind them: none for 0, one at 10 s
// for 5, and two, at 10 s and 1600 s, for 6.
constexpr int kAcceleratedLearning = 0;
constexpr int kLightMeditation = 5;
constexpr int kDeepMeditation = 6;

using test::SampleDirectory;

// The generator and the cue bank are shared by reference with the player each test builds in its
// body. The player is a local of the test, so it is gone before this fixture's destructor closes
// what it used.
class SequencePlayerTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the mixer turns manual after the generator
  // and bank exist but before a test body creates its player.
  SequencePlayerTest() { platform::UseManualMixer(); }
  ~SequencePlayerTest() override {
    // Cues are closed while the wave output is still up, since the bank's slots hold devices of
    // that output. The members themselves are destroyed only after this body.
    cues.CloseAll();
    platform::ShutdownWaveOutput();
  }

  ToneGenerator generator;
  CueBank cues;
};

// Replaces one catalogue entry for the life of a test, for timelines the catalogue lacks.
class ScopedCatalogueEntry {
 public:
  // Copies the old entry before overwriting it. The slot is used unchecked as an array index, so
  // it must lie within the catalogue.
  ScopedCatalogueEntry(int slot, const PresetDef& replacement)
      : index(slot), saved(kPresetCatalogue[slot]) {
    kPresetCatalogue[index] = replacement;
  }
  // Runs also when an ASSERT leaves the test early, so a later test in the same process finds the
  // catalogue's own entry again.
  ~ScopedCatalogueEntry() { kPresetCatalogue[index] = saved; }

 private:
  int index;
  PresetDef saved;
};

// A new player has volume 0, not full, which is why the tests that look at loudness call SetVolume
// first.
TEST_F(SequencePlayerTest, StartsStoppedOnPresetZeroWithItsCuesLoaded) {
  SequencePlayer player(generator, cues, SampleDirectory());
  EXPECT_EQ(player.State(), Stopped);
  EXPECT_EQ(player.ElapsedMs(), 0u);
  EXPECT_EQ(player.VolumePercent(), 0);
  EXPECT_EQ(player.SelectedIndex(), kAcceleratedLearning);
  EXPECT_STREQ(player.Description(), kPresetCatalogue[kAcceleratedLearning].description);
  EXPECT_FALSE(cues.SlotLoaded(0));  // preset 0 has no cues
}

// With carrier 400 and beat 15 the left ear starts at 400 + 7.5 = 407.5. It falls to 206 over 120
// s, which is 240 steps of 201.5 / 240 = 0.83958 Hz, so step 1 gives 406.66042.
TEST_F(SequencePlayerTest, AcceleratedLearningPushesItsRampsStepByStep) {
  struct Push {
    int32_t t;
    double left;
    double right;
    // Zero asks for the exact double, as at a segment's first step. The row at 119500 is written
    // with four decimals and needs the wider 1e-4.
    double tolerance;
  };
  const Push expected[] = {
      {0, 407.5, 392.5, 0.0},
      {500, 406.66041666666666, 391.67291666666666, 1e-9},
      {119500, 206.8396, 194.8271, 1e-4},
      {120000, 206.0, 194.0, 0.0},  // segment 1 loads; segment 0's end values never pushed
  };
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SetVolume(50);
  player.BeginRun();
  const Push* next = expected;
  // The end is included, because the step at 120000 is the one that loads segment 1.
  for (int32_t t = 0; t <= 120000; t += SequencePlayer::kStepMs) {
    player.Step(t);
    if (t == 0) {
      // Half of 65535 is 32767.5, and the fraction is cut.
      EXPECT_EQ(generator.MasterVolume(), 32767);
      EXPECT_DOUBLE_EQ(generator.BeatFrequency(), 15.0);
    }
    // Rows are taken in order, so they must ascend and sit on multiples of kStepMs. A row off that
    // grid would block the ones after it and fail the check below the loop.
    if (t != next->t) continue;
    EXPECT_NEAR(generator.LeftFrequency(), next->left, next->tolerance) << "t=" << t;
    EXPECT_NEAR(generator.RightFrequency(), next->right, next->tolerance) << "t=" << t;
    ++next;
  }
  EXPECT_EQ(next, std::end(expected));
}

// Rounding in float can land just under a whole number, and the cut then loses one: 20 % of 65535
// is 13107 on paper, yet 13106 is expected. Computing in double, or rounding to nearest, would
// break these rows.
TEST_F(SequencePlayerTest, MasterVolumeIsScaledInSinglePrecision) {
  const std::pair<int32_t, uint16_t> table[] = {{100, 65535}, {50, 32767}, {25, 16383},
                                                {5, 3276},    {20, 13106}, {40, 26213},
                                                {60, 39320},  {80, 52427}, {0, 0}};
  SequencePlayer player(generator, cues, SampleDirectory());
  player.BeginRun();
  for (const auto& [percent, master] : table) {
    player.SetVolume(percent);
    // The same step time is repeated, so between rows only the volume changes.
    player.Step(0);
    EXPECT_EQ(generator.MasterVolume(), master) << percent << " %";
  }
}

TEST_F(SequencePlayerTest, VolumeStepsClampAndReachTheGeneratorAndTheCuesAtOnce) {
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SetVolume(100);
  player.VolumeUp(5);
  EXPECT_EQ(player.VolumePercent(), 100);
  player.SetVolume(0);
  player.VolumeDown(5);
  EXPECT_EQ(player.VolumePercent(), 0);

  // No run has begun and no step was made, so this value can only have come straight from the
  // volume calls.
  EXPECT_EQ(generator.MasterVolume(), 0);

  player.SelectPreset(kLightMeditation);  // a cue at 10 s
  player.SetVolume(50);
  EXPECT_EQ(generator.MasterVolume(), 32767);
  player.BeginRun();
  // Steps past the cue's start at 10 s, so that slot 0 is playing on a device whose volume can be
  // asked for below.
  for (int32_t t = 0; t <= 10500; t += SequencePlayer::kStepMs) player.Step(t);
  // Four steps of 5 take 50 down to 30, and 30 % of 65535 is 19660.5, cut to 19660.
  for (int i = 0; i < 4; ++i) player.VolumeDown(5);
  EXPECT_EQ(player.VolumePercent(), 30);
  EXPECT_EQ(generator.MasterVolume(), 19660);  // before the next step
  uint32_t cueVolume = 0;
  ASSERT_EQ(platform::waveOutGetVolume(cues.SlotDevice(0), &cueVolume), 0u);
  // The factor 65537 is 0x10001: it puts the same 16-bit level into the low and the high word, the
  // left and right channels. The level is 17693, one below the exact 17694, for the same loss in
  // rounding as the master volume.
  EXPECT_EQ(cueVolume, 17693u * 65537u);  // 19660 x the cue's own 0.9
  player.Step(11000);
  EXPECT_EQ(generator.MasterVolume(), 19660);
}

// The cues each step starts, by the bank's count of starts per slot.
std::vector<std::pair<int, int32_t>> StepRunNotingCueStarts(SequencePlayer& player, CueBank& cues,
                                                            int32_t durationMs) {
  std::vector<std::pair<int, int32_t>> starts;
  uint32_t seen[CueBank::kSlots];
  // The bank's counts are not assumed to be zero, since an earlier run may have raised them.
  // Taking them before BeginRun means a cue started at time 0 is noted too.
  for (int slot = 0; slot < CueBank::kSlots; ++slot) seen[slot] = cues.SlotStarts(slot);
  player.BeginRun();
  for (int32_t t = 0; t < durationMs; t += SequencePlayer::kStepMs) {
    player.Step(t);
    for (int slot = 0; slot < CueBank::kSlots; ++slot) {
      // Adds one pair for each new start rather than one per change, so a cue started twice in one
      // step appears twice and the comparison fails.
      for (; seen[slot] < cues.SlotStarts(slot); ++seen[slot]) starts.emplace_back(slot, t);
    }
  }
  return starts;
}

TEST_F(SequencePlayerTest, CuesStartOncePerRunAtTheirStartTime) {
  struct Case {
    int preset;
    std::vector<std::pair<int, int32_t>> starts;  // slot, step time
  };
  const Case cases[] = {
      {kLightMeditation, {{0, 10000}}},
      {kDeepMeditation, {{0, 10000}, {1, 1600000}}},
  };
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SetVolume(50);
  for (const Case& c : cases) {
    player.SelectPreset(c.preset);
    const int32_t durationMs = kPresetCatalogue[c.preset].durationSeconds * 1000;
    // The second run follows without another SelectPreset, so BeginRun alone has to make the cues
    // due again.
    for (int run = 0; run < 2; ++run) {
      EXPECT_EQ(StepRunNotingCueStarts(player, cues, durationMs), c.starts)
          << "preset " << c.preset << " run " << run;
      // Silences the cues still sounding, so the next run or preset begins with none of them
      // playing.
      cues.StopAll();
    }
  }
}

TEST_F(SequencePlayerTest, ZeroLengthSegmentsArePassedAndTheLastValuesHeld) {
  // The preset lasts 8 s but its segments only 4 + 0 + 2 = 6 s, which leaves 2 s in which the last
  // values must hold.
  PresetDef custom{8, L"custom", {}, {{kCueEndMarker, 0, nullptr, 0.0}}};
  // Left runs from 105 to 205 in 8 steps of 12.5, so at 3500 ms, step 7, it is 105 + 87.5 = 192.5.
  custom.segments[0] = {100, 200, 10, 10, 4, 0.5, 0.5, 0.2, 0.2};
  // A ramp divided over zero steps would give infinity or NaN. Its 900 Hz carrier would show as
  // 905 in the left ear if the segment were played at all.
  custom.segments[1] = {900, 900, 10, 10, 0, 0.5, 0.5, 0.2, 0.2};  // zero length
  custom.segments[2] = {300, 400, 10, 10, 2, 0.5, 0.5, 0.2, 0.2};
  custom.segments[3] = {kSegmentEndMarker, 0, 0, 0, 0, 0, 0, 0, 0};
  // Declared before the player, so the changed entry stays in place for as long as the player
  // exists.
  ScopedCatalogueEntry entry(3, custom);
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SelectPreset(3);
  player.BeginRun();
  // At 4000 the third segment is already loaded, at 300 + 5 = 305. It climbs 25 Hz a step to 380
  // at 5500, reaches its end value 405 at 6000 and stays there.
  const std::pair<int32_t, double> leftAt[] = {
      {3500, 192.5}, {4000, 305.0}, {5500, 380.0}, {6000, 405.0}, {7500, 405.0}};
  const auto* next = std::begin(leftAt);
  for (int32_t t = 0; t < 8000; t += SequencePlayer::kStepMs) {
    player.Step(t);
    ASSERT_TRUE(std::isfinite(generator.LeftFrequency())) << "t=" << t;
    if (next != std::end(leftAt) && t == next->first) {
      EXPECT_NEAR(generator.LeftFrequency(), next->second, 1e-9) << "t=" << t;
      EXPECT_NEAR(generator.BeatFrequency(), 10.0, 1e-9) << "t=" << t;
      ++next;
    }
  }
  EXPECT_EQ(next, std::end(leftAt));
}

// Without a sequencer thread no command waits for one.
TEST_F(SequencePlayerTest, SelectPresetWithoutASequencerResetsAtOnce) {
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SetVolume(50);
  player.Play();
  player.BeginRun();
  player.Step(0);
  // The test starts the generator by hand, so that finding it stopped after SelectPreset says
  // something.
  generator.Start();

  player.SelectPreset(kLightMeditation);
  EXPECT_EQ(player.State(), Stopped);
  EXPECT_FALSE(generator.IsRunning());
  EXPECT_EQ(generator.LeftFrequency(), 0.0);
  EXPECT_EQ(generator.RightFrequency(), 0.0);
  EXPECT_EQ(player.SelectedIndex(), kLightMeditation);
  EXPECT_STREQ(player.Description(), kPresetCatalogue[kLightMeditation].description);
  EXPECT_TRUE(cues.SlotLoaded(0));

  // Both commands on a player that is already stopped must return and leave it stopped.
  player.Pause();
  player.Stop();
  EXPECT_EQ(player.State(), Stopped);
}

// A user preset (slot 9) plays its own record; the slots after it stay empty.
TEST_F(SequencePlayerTest, AUserPresetInSlotNinePlaysItsOwnTimeline) {
  auto user = std::make_unique<UserPreset>();
  user->name = "Mine";
  user->description = L"My own.";
  user->def.durationSeconds = 2;
  // The record keeps a bare pointer into the preset's own string, so it is taken only after the
  // text is assigned; changing the text later could leave it dangling. The same holds for the
  // segments below.
  user->def.description = user->description.c_str();
  user->segments = {{300, 300, 20, 20, 1, 0.5, 0.5, 0, 0}, {500, 500, 8, 8, 1, 0.4, 0.4, 0, 0}};
  user->def.segments = user->segments.data();
  user->def.segmentCount = 2;
  UserPresetList list;
  // Moving the unique_ptr leaves the UserPreset where it is, so the pointers inside its record
  // stay good.
  list.push_back(std::move(user));
  const PresetShelf shelf(std::move(list));

  SequencePlayer player(generator, cues, SampleDirectory(), &shelf);
  // The shelf holds one preset, in slot 9. Slot 10 is empty, so the choice stays on preset 0.
  player.SelectPreset(10);
  EXPECT_EQ(player.SelectedIndex(), kAcceleratedLearning);
  player.SelectPreset(9);
  EXPECT_EQ(player.SelectedIndex(), 9);
  EXPECT_STREQ(player.Description(), L"My own.");
  player.BeginRun();
  player.Step(0);
  EXPECT_EQ(generator.LeftFrequency(), 310.0);
  EXPECT_EQ(generator.RightFrequency(), 290.0);
  // The first segment lasts 1 s, so this step already loads the second: 500 plus and minus half of
  // 8.
  player.Step(1000);
  EXPECT_EQ(generator.LeftFrequency(), 504.0);
  EXPECT_EQ(generator.RightFrequency(), 496.0);
}

// The sleep timer's fade scales what the step hands on, and leaves the user's volume alone; at
// 1 the master volume is exactly the unfaded one.
TEST_F(SequencePlayerTest, TheFadeGainScalesTheMasterVolumeFromTheNextStep) {
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SetVolume(80);
  player.BeginRun();
  // 80 % gives 52427, and half of that, 26213.5, is cut to 26213. Gains of 2 and -1 act as 1 and
  // 0, and the last row shows that silence is not final.
  const std::pair<float, uint16_t> table[] = {{1.0f, 52427}, {0.5f, 26213}, {0.0f, 0},
                                              {2.0f, 52427}, {-1.0f, 0},    {1.0f, 52427}};
  int32_t t = 0;
  for (const auto& [gain, master] : table) {
    player.SetFadeGain(gain);
    // Time moves on before the step, so the first row is taken at kStepMs and no step time
    // repeats.
    player.Step(t += SequencePlayer::kStepMs);
    EXPECT_EQ(generator.MasterVolume(), master) << gain;
    EXPECT_EQ(player.VolumePercent(), 80);
  }
}

// Builds a list of one preset with a single flat 60 s segment, 310 Hz left and 290 Hz right. The
// record points into the preset it belongs to, so the list has to stay alive while the record is
// used.
UserPresetList OneUserPreset(const char* name, const wchar_t* description) {
  auto user = std::make_unique<UserPreset>();
  user->name = name;
  user->description = description;
  user->def.durationSeconds = 60;
  user->def.description = user->description.c_str();
  user->segments = {{300, 300, 20, 20, 60, 0.5, 0.5, 0, 0}};
  user->def.segments = user->segments.data();
  user->def.segmentCount = 1;
  UserPresetList list;
  list.push_back(std::move(user));
  return list;
}

// A reading of the preset folder replaces the user presets: the chosen one stays chosen, in
// the slot given, as it was; a run in progress plays on from the replaced one.
TEST_F(SequencePlayerTest, ReplacedUserPresetsKeepTheChoiceAsItWas) {
  // The shelves outlive the player, as its constructor asks.
  const PresetShelf first(OneUserPreset("Mine", L"First version."));
  UserPresetList two = OneUserPreset("Another", L"Another.");
  UserPresetList mine = OneUserPreset("Mine", L"Second version.");
  // Takes the preset out of its own list, leaving a null pointer behind there. In the joined list
  // "Another" gets slot 9 and "Mine" slot 10.
  two.push_back(std::move(mine.front()));
  const PresetShelf second(std::move(two));
  const PresetShelf none;
  SequencePlayer player(generator, cues, SampleDirectory(), &first);
  player.SelectPreset(9);
  player.BeginRun();
  player.Step(0);

  // The index passed says where the chosen preset now sits. Only the index moves: the description
  // still comes from the record chosen earlier, in the first shelf, which must therefore stay
  // alive.
  player.ReplaceUserPresets(second, 10);
  EXPECT_EQ(player.SelectedIndex(), 10);
  EXPECT_STREQ(player.Description(), L"First version.");
  player.Step(500);  // the run goes on from the first version
  EXPECT_EQ(generator.LeftFrequency(), 310.0);
  // Selecting the slot again, even though it is already the selected index, is what takes up the
  // new record.
  player.SelectPreset(10);
  EXPECT_STREQ(player.Description(), L"Second version.");
  player.SelectPreset(9);
  EXPECT_STREQ(player.Description(), L"Another.");

  player.ReplaceUserPresets(none, -1);
  EXPECT_EQ(player.SelectedIndex(), 9);  // the caller chooses anew
  player.SelectPreset(10);
  EXPECT_EQ(player.SelectedIndex(), 9) << "slot 10 is gone";
}

TEST_F(SequencePlayerTest, SelectPresetIgnoresIndexesOutsideTheCatalogue) {
  SequencePlayer player(generator, cues, SampleDirectory());
  player.SelectPreset(kDeepMeditation);
  player.Play();
  // With no user shelf, kPresetCount is the first empty slot; the list also tries one below zero
  // and the table's size, one past its last index.
  for (int32_t index : {-1, kPresetCount, 24, kPresetTableSlots}) {
    player.SelectPreset(index);
    EXPECT_EQ(player.SelectedIndex(), kDeepMeditation) << index;
    // A selection that is taken stops the player; a refused one must not touch a player that is
    // playing.
    EXPECT_EQ(player.State(), Playing) << index;
  }
  EXPECT_TRUE(cues.SlotLoaded(1));
}

}  // namespace
}  // namespace pulsewell
