/*
 * Checks how a preset is built over an entry of the global kPresetCatalogue and taken down again.
 * The build writes the joined path of the first cue into the catalogue entry itself, and the
 * destroy puts the bare name back. The catalogue is therefore state that these tests share, and a
 * build left without its destroy would show in later ones. BuiltPreset ties the pair to a scope;
 * the table test makes both calls itself.
 */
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

TEST(Preset, SegmentEndTimesAreCumulativeUpToTheMarker) {
  BuiltPreset accelerated(0, "/opt/");
  // The ends are running sums in milliseconds: segments of 120, 1440, 120 and 120 seconds end at
  // 120000, 1560000, 1680000 and 1800000.
  EXPECT_EQ(accelerated->segmentEndMs, (std::vector<int32_t>{120000, 1560000, 1680000, 1800000}));
  EXPECT_EQ(accelerated->segmentCount, 4);
  BuiltPreset intense(1, "/opt/");
  ASSERT_EQ(intense->segmentCount, 24);
  EXPECT_EQ(intense->segmentEndMs[22], 2700000);
  // The last segment ends 60 s after the one before it, yet durationSeconds stays at 2700, the end
  // of segment 22.
  EXPECT_EQ(intense->segmentEndMs[23], 2760000);
  EXPECT_EQ(intense->durationSeconds, 2700);
}

// "Intense Focus (30m)" as the catalogue defines it, read through the preset; an edit of the
// entry made after the build shows through, so the preset holds no copy of its own.
TEST(Preset, ReferencesTheEntryInPlace) {
  BuiltPreset preset(3, "/x/");
  EXPECT_EQ(preset->durationSeconds, 1800);
  EXPECT_STREQ(preset->description,
               L"Moved from mid alpha (10Hz) to high beta (22Hz) very quickly and keeps the high "
               L"beta, with occasional dips to an alert beta (14Hz) to maintain a relaxed state.");
  const SegmentDef& first = preset->segments[0];
  EXPECT_EQ(first.carrierStartHz, 100.0);
  EXPECT_EQ(first.carrierEndHz, 400.0);
  EXPECT_EQ(first.beatStartHz, 10.0);
  EXPECT_EQ(first.beatEndHz, 22.0);
  EXPECT_EQ(first.durationSeconds, 120);
  EXPECT_EQ(preset->segments[13].beatEndHz, 24.0);
  EXPECT_EQ(preset->segments[14].carrierStartHz, kSegmentEndMarker);
  EXPECT_EQ(preset->cues[0].startSeconds, kCueEndMarker);

  SegmentDef& entryFirst = kPresetCatalogue[3].segments[0];
  entryFirst.durationSeconds = 121;
  kPresetCatalogue[3].cues[1].startSeconds = 5;
  // Both values are read before the entry is put back and compared only afterwards, so the
  // catalogue is restored whatever the checks find.
  const int32_t seenDuration = preset->segments[0].durationSeconds;
  const int32_t seenCueStart = preset->cues[1].startSeconds;
  entryFirst.durationSeconds = 120;
  kPresetCatalogue[3].cues[1].startSeconds = 0;
  EXPECT_EQ(seenDuration, 121);
  EXPECT_EQ(seenCueStart, 5);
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
  // A null file name in the first cue has to stay null, not turn into a path made of the directory
  // alone.
  BuiltPreset focus(2, "/d/");
  EXPECT_EQ(focus->cues[0].fileName, nullptr);
}

TEST(Preset, LongDirectoriesAreNeitherCutNorOverrun) {
  // The directory has 602 characters and the joined path 618.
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
      // This compares pointers, not texts: the preset must point at the catalogue's own
      // description.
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
  // Holds only while the build puts the test binary somewhere below a folder named tests.
  EXPECT_NE(directory.find("/tests/"), std::string::npos);
}

}  // namespace
}  // namespace pulsewell
