#include "presets/preset.h"

#include <gtest/gtest.h>

#include <string>

namespace pulsewell {
namespace {

// Builds and destroys one preset around a test, leaving the catalogue as it was.
class BuiltPreset {
 public:
  BuiltPreset(int index, const std::string& directory) {
    BuildPreset(preset, kPresetCatalogue[index], directory);
  }
  ~BuiltPreset() { DestroyPreset(preset); }
  const Preset& operator*() const { return preset; }
  const Preset* operator->() const { return &preset; }

 private:
  Preset preset;
};

TEST(Preset, SegmentEndTimesAreCumulativeAndZeroAfterTheMarker) {
  BuiltPreset accelerated(0, "/opt/");
  const int32_t expected[] = {120000, 1560000, 1680000, 1800000};
  for (int i = 0; i < kSegmentSlots; ++i) {
    EXPECT_EQ(accelerated->segmentEndMs[i], i < 4 ? expected[i] : 0) << "slot " << i;
  }
  BuiltPreset intense(1, "/opt/");
  EXPECT_EQ(intense->segmentEndMs[22], 2700000);
  EXPECT_EQ(intense->segmentEndMs[23], 2760000);
  EXPECT_EQ(intense->segmentEndMs[24], 0);
  EXPECT_EQ(intense->durationSeconds, 2700);
}

TEST(Preset, ReferencesTheEntryInPlace) {
  BuiltPreset preset(3, "/x/");
  EXPECT_EQ(preset->segments, kPresetCatalogue[3].segments);
  EXPECT_EQ(preset->cues, kPresetCatalogue[3].cues);
  EXPECT_EQ(preset->description, kPresetCatalogue[3].description);
}

TEST(Preset, ResolvesOnlyTheFirstCueAgainstTheDirectory) {
  {
    BuiltPreset deep(6, "/usr/lib/pulsewell/");
    EXPECT_STREQ(deep->cues[0].fileName, "/usr/lib/pulsewell/chant.wav");
    EXPECT_STREQ(deep->cues[1].fileName, "chant.wav");
    EXPECT_EQ(deep->sampleDirectory, "/usr/lib/pulsewell/");
  }
  // Destruction releases the path and puts the bare name back, so a rebuild starts afresh.
  EXPECT_STREQ(kPresetCatalogue[6].cues[0].fileName, "chant.wav");
}

TEST(Preset, EntriesWithoutCuesAllocateNothing) {
  BuiltPreset focus(2, "/d/");
  EXPECT_EQ(focus->cues[0].fileName, nullptr);
}

TEST(Preset, LongDirectoriesAreNeitherCutNorOverrun) {
  const std::string directory = "/" + std::string(600, 'd') + "/";
  BuiltPreset light(5, directory);
  EXPECT_EQ(std::string(light->cues[0].fileName), directory + "waterrunning.wav");
}

TEST(PresetTable, HoldsTheNinePresetsAndSixteenEmptySlots) {
  PresetTable table;
  BuildPresetTable(table, "/bin/");
  for (int k = 0; k < kPresetTableSlots; ++k) {
    if (k < kPresetCount) {
      ASSERT_NE(table.slots[k], nullptr);
      EXPECT_EQ(table.slots[k]->description, kPresetCatalogue[k].description);
    } else {
      EXPECT_EQ(table.slots[k], nullptr);
    }
  }
  EXPECT_STREQ(kPresetCatalogue[5].cues[0].fileName, "/bin/waterrunning.wav");
  DestroyPresetTable(table);
  for (Preset* slot : table.slots) EXPECT_EQ(slot, nullptr);
  EXPECT_STREQ(kPresetCatalogue[5].cues[0].fileName, "waterrunning.wav");
}

TEST(ExecutableDirectory, IsTheRunningBinarysFolderWithItsSeparator) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  EXPECT_NE(directory.find("/tests/"), std::string::npos);
}

}  // namespace
}  // namespace pulsewell
