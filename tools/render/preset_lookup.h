// Turns what the user typed for PRESET into a catalogue index: an index 0-8, a display name
// or a unique prefix of one, all case-insensitive ("light" is "Light Meditation (15m)").
#pragma once

#include <string>

namespace pulsewell::render {

struct PresetLookup {
  int index = -1;     // -1 when the text names no single preset
  std::string error;  // why, with the nine presets listed; empty on success
};

PresetLookup FindPreset(const std::string& text);

}  // namespace pulsewell::render
