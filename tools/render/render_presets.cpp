/*
 * Keeps one preset shelf for the process in a function-local static and replaces it whole.
 * RenderShelf returns a reference to that same object, so the reference sees a later choice, while
 * pointers into the old contents should not be kept across one.
 */
#include "tools/render/render_presets.h"

#include "presets/preset.h"
#include "presets/preset_file.h"
#include "presets/preset_folder.h"

namespace pulsewell::render {

namespace {

PresetShelf& Shelf() {
  static PresetShelf shelf;
  return shelf;
}

}  // namespace

const PresetShelf& RenderShelf() {
  return Shelf();
}

void SetRenderShelf(PresetShelf shelf) {
  Shelf() = std::move(shelf);
}

std::vector<std::string> UseFolderPresets() {
  FolderPresets folder = ReadPresetFolder(UserPresetFolder(), ExecutableDirectory());
  SetRenderShelf(PresetShelf(std::move(folder.presets)));
  return folder.messages;
}

bool UsePresetFile(const std::string& path, std::vector<std::string>& errors) {
  PresetFileResult file = ReadPresetFile(path, ExecutableDirectory());
  // A failed read leaves the current shelf in place.
  if (file.preset == nullptr) {
    errors = std::move(file.errors);
    return false;
  }
  UserPresetList presets;
  presets.push_back(std::move(file.preset));
  SetRenderShelf(PresetShelf(std::move(presets)));
  return true;
}

}  // namespace pulsewell::render
