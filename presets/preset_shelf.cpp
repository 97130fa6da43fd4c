/*
 * Puts the catalogue and the user's presets behind one slot number: slots below kPresetCount are
 * built-in, higher ones index the user list after subtracting it.
 */
#include "presets/preset_shelf.h"

namespace pulsewell {

PresetShelf::PresetShelf(UserPresetList presets) : user(std::move(presets)) {
  // Presets past the last user slot are dropped from the end.
  if (user.size() > static_cast<size_t>(kUserPresetSlots)) user.resize(kUserPresetSlots);
}

PresetRecord PresetShelf::Record(int slot) const {
  return slot < kPresetCount ? RecordOf(kPresetCatalogue[slot]) : user[slot - kPresetCount]->def;
}

const char* PresetShelf::Name(int slot) const {
  return slot < kPresetCount ? kPresetDisplayNames[slot] : user[slot - kPresetCount]->name.c_str();
}

const UserPreset* PresetShelf::User(int slot) const {
  return slot < kPresetCount ? nullptr : user[slot - kPresetCount].get();
}

}  // namespace pulsewell
