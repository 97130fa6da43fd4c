// The renderer's check of a user preset's cue files: one line for each cue that cannot be
// played, naming the preset file and the cue's line, every place the cue was looked for and
// why each failed.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "presets/user_preset.h"

namespace pulsewell::render {

// "presets/rain.toml:12: cue 1: 'rain.flac' cannot be played: /a/rain.flac: No such file or
// directory; /usr/lib/pulsewell/rain.flac: No such file or directory"; empty when all play.
std::vector<std::string> CueProblems(const UserPreset& preset);

}  // namespace pulsewell::render
