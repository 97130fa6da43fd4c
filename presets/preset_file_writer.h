// Writes a preset, built-in or the user's, as a preset file that the preset file reader
// reads back into the same record: every number is written in its shortest form that reads
// back exactly, and each ramp that holds still as one number.
//
// Main thread (the description is measured with the program's fonts).
#pragma once

#include <string>

#include "presets/preset_catalogue.h"

namespace pulsewell {

struct PresetFileText {
  std::string text;
  // True when the description was longer than the description box shows and was cut after
  // its last whole word that fits (a file's description must fit; two built-ins' do not).
  bool descriptionCut = false;
};

// `cueNames` holds one name per cue of `def`, as the file should name it (a built-in's bare
// sample names).
PresetFileText WritePresetText(const std::string& name, const PresetRecord& def,
                               const std::string* cueNames);

}  // namespace pulsewell
