// The presets of one run, by slot: the nine built-ins in slots 0 to 8, then the user's own
// (read from preset files) in slots 9 to 24, in the order given. What the list shows, what
// the player builds its table from, what the renderer looks names up in.
//
// Filled once on the main thread before any other thread starts; read-only afterwards.
#pragma once

#include <string>

#include "presets/preset_catalogue.h"
#include "presets/user_preset.h"

namespace pulsewell {

inline constexpr int kUserPresetSlots = 16;  // slots 9 to 24

class PresetShelf {
 public:
  PresetShelf() = default;
  // Keeps the first kUserPresetSlots of `user`.
  explicit PresetShelf(UserPresetList user);

  int Count() const { return kPresetCount + static_cast<int>(user.size()); }
  // The record, the display name, and for a user preset its file (else null); slot must be
  // below Count().
  PresetRecord Record(int slot) const;
  const char* Name(int slot) const;
  const UserPreset* User(int slot) const;

 private:
  UserPresetList user;
};

}  // namespace pulsewell
