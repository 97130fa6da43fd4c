/*
 * Checks the table of built-in presets against fixed figures. The expected counts and sums stand
 * in kShapes, one row per preset in catalogue order, so index k must mean the same preset there,
 * in kPresetCatalogue and in kPresetDisplayNames. Two helpers find the length of a segment or cue
 * list by its end marker, and the tests compare the lists, the markers and the frequencies with
 * what is expected. A preset added without its row gets a row of zeros and fails the segment
 * count.
 */
#include "presets/preset_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pulsewell {
namespace {

// The last two fields differ when a preset stops inside its last segment: the second row's
// segments add up to 2760 s, but it plays for 2700 s.
struct EntryShape {
  int segments;
  int cues;
  int lastEndSeconds;
  int durationSeconds;
};

// Segment counts, cue counts, the running sum at the last segment and the preset duration.
constexpr EntryShape kShapes[kPresetCount] = {
    {4, 0, 1800, 1800},  {24, 0, 2760, 2700}, {7, 0, 900, 900},
    {14, 0, 1800, 1800}, {5, 0, 900, 900},    {3, 1, 900, 900},
    {7, 2, 1800, 1800},  {4, 0, 600, 600},    {5, 0, 1800, 1800},
};

// Has no slot bound, so the list must contain its end marker.
int CountSegments(const PresetDef& entry) {
  int n = 0;
  while (!IsSegmentEnd(entry.segments[n])) ++n;
  return n;
}

int CountCues(const PresetDef& entry) {
  int n = 0;
  while (n < kCueSlots && entry.cues[n].startSeconds != kCueEndMarker) ++n;
  return n;
}

TEST(PresetCatalogue, ListsEndAtTheirMarkersWithTheExpectedSums) {
  for (int k = 0; k < kPresetCount; ++k) {
    SCOPED_TRACE(kPresetDisplayNames[k]);
    const PresetDef& entry = kPresetCatalogue[k];
    const int segments = CountSegments(entry);
    EXPECT_EQ(segments, kShapes[k].segments);
    EXPECT_EQ(CountCues(entry), kShapes[k].cues);
    int sum = 0;
    for (int i = 0; i < segments; ++i) {
      EXPECT_GE(entry.segments[i].durationSeconds, 1);
      sum += entry.segments[i].durationSeconds;
    }
    EXPECT_EQ(sum, kShapes[k].lastEndSeconds);
    EXPECT_EQ(entry.durationSeconds, kShapes[k].durationSeconds);
    EXPECT_LE(entry.durationSeconds, sum);
    // The marker itself is all zero but its carrier, and every slot after it is zero.
    const SegmentDef& marker = entry.segments[segments];
    EXPECT_EQ(marker.durationSeconds, 0);
    EXPECT_EQ(marker.carrierEndHz, 0.0);
    for (int i = segments + 1; i < kSegmentSlots; ++i) {
      EXPECT_EQ(entry.segments[i].carrierStartHz, 0.0);
    }
  }
}

// Looks at the slot just after the last cue of each preset, with or without cues: slot 0 for the
// first preset, slot 2 for the one with two cues.
TEST(PresetCatalogue, EntriesWithoutCuesHaveNoFirstFileName) {
  for (int k = 0; k < kPresetCount; ++k) {
    const CueDef& marker = kPresetCatalogue[k].cues[kShapes[k].cues];
    EXPECT_EQ(marker.startSeconds, kCueEndMarker);
    EXPECT_EQ(marker.loopCount, 0);
    EXPECT_EQ(marker.fileName, nullptr);
    EXPECT_EQ(marker.volume, 0.0);
  }
}

TEST(PresetCatalogue, CuesOfTheTwoSamplePresets) {
  const CueDef& water = kPresetCatalogue[5].cues[0];
  EXPECT_EQ(water.startSeconds, 10);
  EXPECT_EQ(water.loopCount, -1);
  EXPECT_EQ(water.volume, 0.9);
  EXPECT_NE(std::string(water.fileName).find("waterrunning.wav"), std::string::npos);
  const CueDef* chant = kPresetCatalogue[6].cues;
  EXPECT_EQ(chant[0].startSeconds, 10);
  EXPECT_EQ(chant[0].loopCount, 2);
  EXPECT_EQ(chant[1].startSeconds, 1600);
  EXPECT_EQ(chant[1].loopCount, 4);
  EXPECT_STREQ(chant[1].fileName, "chant.wav");
}

// Each ear lies half the beat away from the carrier, so the lower one is carrier - beat/2 and the
// higher one carrier + beat/2. The extremes over both ends of each segment are pinned to exact
// figures, so a changed frequency that moves either extreme shows up here.
TEST(PresetCatalogue, EarFrequenciesAtBoundariesStayWithinTheirRange) {
  double lowest = 1e9;
  double highest = 0;
  for (const PresetDef& entry : kPresetCatalogue) {
    for (int i = 0; !IsSegmentEnd(entry.segments[i]); ++i) {
      const SegmentDef& s = entry.segments[i];
      for (const auto& [carrier, beat] :
           {std::pair{s.carrierStartHz, s.beatStartHz}, std::pair{s.carrierEndHz, s.beatEndHz}}) {
        lowest = std::fmin(lowest, carrier - beat / 2);
        highest = std::fmax(highest, carrier + beat / 2);
      }
      for (double level : {s.toneLevelStart, s.toneLevelEnd, s.noiseLevelStart, s.noiseLevelEnd}) {
        EXPECT_GE(level, 0.0);
        EXPECT_LE(level, 1.0);
      }
    }
  }
  EXPECT_DOUBLE_EQ(lowest, 47.75);
  EXPECT_DOUBLE_EQ(highest, 432.0);
}

TEST(PresetCatalogue, DisplayNamesInCatalogueOrder) {
  EXPECT_STREQ(kPresetDisplayNames[0], "Accelerated Learning (30m)");
  EXPECT_STREQ(kPresetDisplayNames[5], "Light Meditation (15m)");
  EXPECT_STREQ(kPresetDisplayNames[8], "Power Sleep (30m)");
}

}  // namespace
}  // namespace pulsewell
