// The text of --list (one line per preset, a user preset with its file) and --info (one
// preset's timeline).
#pragma once

#include <string>

#include "presets/preset_catalogue.h"

namespace pulsewell::render {

std::string PresetListText();
std::string PresetInfoText(int presetIndex);

// One line for --check: "name, duration, N segments, M cues".
std::string PresetSummaryText(const std::string& name, const PresetRecord& record);

}  // namespace pulsewell::render
