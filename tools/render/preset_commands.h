// The renderer's commands on preset files: --check and --export.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace pulsewell::render {

// Reads each file and every cue file it names: a summary line on standard output for a good
// one ("file: name, 4:00, 2 segments, 1 cue"), the errors on standard error for a bad one (a
// cue that is missing, unreadable or in a format that cannot be played is an error). 0 when
// all are good, kExitUsage otherwise.
int CheckPresetFiles(const std::vector<std::string>& paths);

// Writes the preset in `slot` of the renderer's presets as a preset file to `output`: "-" is
// standard output, "" a file named after the preset with .toml in the current directory.
// 0, or 1 when the file cannot be written.
int ExportPreset(int slot, const std::string& output);

// The file --export writes without -o: "light-meditation-15m.toml".
std::string DefaultExportName(int slot);

}  // namespace pulsewell::render
