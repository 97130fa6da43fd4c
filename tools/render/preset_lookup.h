// Turns what the user typed for PRESET into a slot of the renderer's presets (RenderShelf):
// an index (0-8, then the user's), a display name or a unique prefix of one, all
// case-insensitive ("light" is "Light Meditation (15m)"). A text with a slash or ending in
// .toml is a preset file's path instead.
#pragma once

#include <string>

namespace pulsewell::render {

struct PresetLookup {
  int index = -1;     // -1 when the text names no single preset
  std::string error;  // why, with the presets listed; empty on success
};

PresetLookup FindPreset(const std::string& text);

bool IsPresetFilePath(const std::string& text);

}  // namespace pulsewell::render
