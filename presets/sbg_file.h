// Reads a sequence file in SBaGen's format (.sbg) into a user preset: the file is read and
// checked as the format says, its timeline lowered into ramps and written as a preset file's
// text, which the preset file reader then reads as it reads any .toml file. So a sequence
// plays, renders and exports exactly as its conversion to TOML does.
//
// Main thread (the description is measured with the program's fonts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "presets/preset_file.h"

namespace pulsewell {

// True for a name ending in ".sbg" (in any case).
bool IsSequenceFileName(std::string_view path);

// `text`, the contents of the sequence file `path`, as a preset (cue names as written).
// Errors name the file, line and column.
PresetFileResult ParseSequenceFile(std::string_view text, const std::string& path);

// The preset file text that `text`, the contents of the sequence file `path`, converts to;
// "" with `errors` set when the sequence has errors.
std::string SequenceFileToToml(std::string_view text, const std::string& path,
                               std::vector<std::string>& errors,
                               std::vector<std::string>& warnings);

}  // namespace pulsewell
