// The user's preset folder, ${XDG_CONFIG_HOME:-~/.config}/pulsewell/presets: its *.toml files
// in name order become the user presets, at most 16 (slots 9 to 24). A file with an error is
// left out with its messages; a folder that is not there is no error.
//
// Main thread (each file goes through the preset file reader).
#pragma once

#include <string>
#include <vector>

#include "presets/user_preset.h"

namespace pulsewell {

// The folder's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserPresetFolder();

struct FolderPresets {
  UserPresetList presets;
  // One line each: a file's error or warning (a loud segment), or the files left out once 16
  // are read.
  std::vector<std::string> messages;
};

// Reads the *.toml files of `folder` (names starting with a dot are skipped) with cue samples
// in `sampleDirectory`.
FolderPresets ReadPresetFolder(const std::string& folder, const std::string& sampleDirectory);

}  // namespace pulsewell
