// Writes a lowered .sbg sequence as a preset file's text (TOML): the form the player, the
// renderer and --export share, so an imported sequence plays exactly as its conversion does.
// Numbers are written in their shortest exact form, so reading the text back gives the same
// doubles.
//
// Main thread (the description is cut to the description box with the program's fonts).
#pragma once

#include <string>

#include "presets/sbg_sequence.h"
#include "presets/sbg_timeline.h"

namespace pulsewell::sbg {

// `fallbackName` (the file's stem) names the preset when the sequence does not.
std::string TimelineToToml(const Sequence& sequence, const Timeline& timeline,
                           const std::string& fallbackName);

}  // namespace pulsewell::sbg
