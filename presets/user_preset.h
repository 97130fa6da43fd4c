// A preset read from a user's file: a catalogue record like the built-ins' plus the storage
// the record refers to (description, cue file names), its display name and its file.
// Built by the preset file reader on the main thread; read-only afterwards. Neither copied
// nor moved, since the record points into it; held by unique_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presets/preset_catalogue.h"

namespace pulsewell {

struct UserPreset {
  UserPreset() = default;
  UserPreset(const UserPreset&) = delete;
  UserPreset& operator=(const UserPreset&) = delete;

  std::string name;  // UTF-8, as the list shows it
  std::wstring description;
  std::string path;                   // the file it was read from
  std::vector<std::string> cueNames;  // as written in the file
  // Where each cue's sample is opened: the name beside the file when it is there, otherwise
  // among the program's own samples; an absolute name as given.
  std::vector<std::string> cuePaths;
  std::vector<uint32_t> cueLines;  // the line of each cue's file name in the file
  std::vector<SegmentDef> segments;
  std::vector<SegmentPalette> palettes;  // one per segment, or none when all are plain
  std::vector<CueDef> cues;
  // The record over the fields above; its description and each cue's fileName point into
  // them too.
  PresetRecord def{};
};

using UserPresetList = std::vector<std::unique_ptr<UserPreset>>;

}  // namespace pulsewell
