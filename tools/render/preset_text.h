// The text of --list (one line per preset) and --info (one preset's timeline).
#pragma once

#include <string>

namespace pulsewell::render {

std::string PresetListText();
std::string PresetInfoText(int presetIndex);

// A wide catalogue text as UTF-8.
std::string Utf8(const wchar_t* text);

}  // namespace pulsewell::render
