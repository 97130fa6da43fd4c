// The timeline stepper on its own: any step reached directly gives the doubles of stepping
// there from step 0, and the run's end and cue starts fall where the player has them.
#include "player/timeline_stepper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pulsewell {
namespace {

// Compares bytes, so a difference in the last bit fails, 0.0 differs from -0.0, and NaNs of equal
// bits match, none of which == would give.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameValues(const StepValues& a, const StepValues& b, int preset, int32_t step) {
  EXPECT_TRUE(SameBits(a.leftHz, b.leftHz) && SameBits(a.rightHz, b.rightHz) &&
              SameBits(a.toneLevel, b.toneLevel) && SameBits(a.noiseLevel, b.noiseLevel) &&
              a.segment == b.segment && a.stepTimeMs == b.stepTimeMs &&
              a.cueStartCount == b.cueStartCount && a.ended == b.ended)
      << "preset " << preset << " step " << step;
}

class TimelineStepperTest : public ::testing::Test {
 protected:
  // Builds each catalogue preset once per test, under a made-up folder prefix; the destructor
  // hands each one back to DestroyPreset.
  TimelineStepperTest() {
    for (int k = 0; k < kPresetCount; ++k) BuildPreset(presets[k], kPresetCatalogue[k], "/x/");
  }
  ~TimelineStepperTest() override {
    for (Preset& preset : presets) DestroyPreset(preset);
  }
  Preset presets[kPresetCount];
};

TEST_F(TimelineStepperTest, EveryStepReachedDirectlyEqualsSteppingThere) {
  for (int k = 0; k < kPresetCount; ++k) {
    // Walks from step 0 to the end in order and keeps the results as the reference for the jumps
    // below.
    TimelineStepper walk(presets[k]);
    std::vector<StepValues> walked;
    for (int32_t step = 0; step < walk.StepCount(); ++step) walked.push_back(walk.At(step));
    TimelineStepper jump(presets[k]);
    // Every seventh step is tried, which keeps the test short while still landing at varied places
    // within segments.
    for (int32_t step = 0; step < walk.StepCount(); step += 7) {
      // A fresh stepper has no earlier position to lean on, so this is the pure jump.
      ExpectSameValues(TimelineStepper(presets[k]).At(step), walked[step], k, step);
      // Backwards and forwards on one stepper, the next step after each.
      const int32_t back = walk.StepCount() - 1 - step;
      // Mirrored from the end: with 5400 steps it visits 5399, then 5392 and so on, moving one
      // stepper backwards each time and then one step forwards.
      ExpectSameValues(jump.At(back), walked[back], k, back);
      if (back + 1 < walk.StepCount())
        ExpectSameValues(jump.At(back + 1), walked[back + 1], k, back);
    }
  }
}

TEST_F(TimelineStepperTest, TheRunEndsAtTheDurationAndCuesStartAtTheirStep) {
  const int kIntenseLearning = 1;  // 45 min, segment 23 never reached
  TimelineStepper intense(presets[kIntenseLearning]);
  // 45 min are 2700 s at two steps a second. The last step, 5399, starts at 5399 x 500 = 2699500
  // ms.
  EXPECT_EQ(intense.StepCount(), 5400);
  const StepValues last = intense.At(5399);
  EXPECT_FALSE(last.ended);
  EXPECT_EQ(last.stepTimeMs, 2699500);
  EXPECT_DOUBLE_EQ(last.toneLevel, 0.5);
  EXPECT_DOUBLE_EQ(last.noiseLevel, 0.8);
  EXPECT_NE(last.segment, 23);
  // The first step past the end, one further and a negative one all give an ended, silent result.
  for (int32_t step : {5400, 5401, -1}) {
    const StepValues after = intense.At(step);
    EXPECT_TRUE(after.ended) << step;
    EXPECT_EQ(after.leftHz, 0.0) << step;
  }

  const int kDeepMeditation = 6;
  TimelineStepper deep(presets[kDeepMeditation]);
  // A cue's second becomes a step by doubling: 10 s is step 20 and 1600 s is step 3200. A slot
  // without a cue gives -1.
  EXPECT_EQ(deep.CueStartStep(0), 20);
  EXPECT_EQ(deep.CueStartStep(1), 3200);
  EXPECT_EQ(deep.CueStartStep(2), -1);
  const StepValues chant = deep.At(3200);
  ASSERT_EQ(chant.cueStartCount, 1);
  EXPECT_EQ(chant.cueStarts[0].slot, 1);
  EXPECT_EQ(chant.cueStarts[0].loops, 4);
  // A cue is reported only on the step where it starts, not while it plays.
  EXPECT_EQ(deep.At(3201).cueStartCount, 0);
}

}  // namespace
}  // namespace pulsewell
