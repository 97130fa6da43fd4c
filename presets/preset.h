// Run-time form of one catalogue entry: refers to the entry's segment and cue slots in place,
// precomputes cumulative segment end times, and resolves the first cue's file name against the
// executable's directory. Built once per entry by the SequencePlayer's construction (main
// thread, before any other thread exists); read-only afterwards from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presets/preset_catalogue.h"
#include "presets/preset_shelf.h"

namespace pulsewell {

struct Preset {
  const SegmentDef* segments = nullptr;
  int32_t segmentCount = 0;
  CueDef* cues = nullptr;
  int32_t cueCount = 0;
  // One per segment, or null when all are plain (see PresetRecord).
  const SegmentPalette* palettes = nullptr;
  int32_t fadeInSeconds = 0;
  int32_t fadeOutSeconds = 0;
  int32_t durationSeconds = 0;
  const wchar_t* description = nullptr;
  std::vector<int32_t> segmentEndMs;  // one per segment
  // The directory the preset was built against, with its separator: where its samples lie.
  // Cue names that stay bare (cues 1 to 9) are opened relative to it, not the current directory.
  std::string sampleDirectory;
  // The bare name that the resolved path replaced; put back on destruction so the entry never
  // holds a released block and a later build starts from the bare name again.
  const char* firstCueBareName = nullptr;
};

// Builds `preset` from `entry`, rewriting the entry's first cue file name to
// `directory` + bare name (directory ends with its separator). Allocates only when the entry
// has a first cue with a file name.
void BuildPreset(Preset& preset, PresetDef& entry, const std::string& directory);

// Builds `preset` from a user preset's record, whose cue names are already the paths to open:
// nothing is rewritten or allocated.
void BuildUserPreset(Preset& preset, const PresetRecord& record);

// Releases the resolved path and restores the entry's bare first cue name.
void DestroyPreset(Preset& preset);

// The SequencePlayer's table: slots 0-8 hold the presets in catalogue order, 9-24 the user's
// presets, if any; the rest stay empty.
inline constexpr int kPresetTableSlots = 25;
struct PresetTable {
  Preset* slots[kPresetTableSlots] = {};
};

// Builds the nine presets from kPresetCatalogue against `directory` (normally the running
// executable's directory, see ExecutableDirectory()), then the user presets of `shelf`.
void BuildPresetTable(PresetTable& table, const std::string& directory,
                      const PresetShelf* shelf = nullptr);
void DestroyPresetTable(PresetTable& table);

// The directory of the running executable, with its closing separator.
std::string ExecutableDirectory();

}  // namespace pulsewell
