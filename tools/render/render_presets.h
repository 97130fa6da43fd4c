// The presets this run of the renderer knows: the nine built-ins, then the user's own (the
// preset folder's, or the one preset file named on the command line). Chosen by main before
// anything reads it; until then, the built-ins alone.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "presets/preset_shelf.h"

namespace pulsewell::render {

const PresetShelf& RenderShelf();
void SetRenderShelf(PresetShelf shelf);

// The built-ins and the preset folder's presets; the messages of the files left out.
std::vector<std::string> UseFolderPresets();

// The built-ins and the preset in the file at `path`, in slot 9; false with the file's errors.
bool UsePresetFile(const std::string& path, std::vector<std::string>& errors);

}  // namespace pulsewell::render
