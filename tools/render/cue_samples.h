// Finds the cue samples of a preset that will not play because their file cannot be opened:
// the cue bank stops loading at the first such cue, so it and every later cue stay silent.
#pragma once

#include <string>

namespace pulsewell::render {

// A warning naming the missing file and the cues left out, or "" when every cue can play.
// `sampleDirectory` ends with its separator.
std::string MissingCueWarning(int presetIndex, const std::string& sampleDirectory);

}  // namespace pulsewell::render
