/*
 * Tests each cue of a preset with CheckCueFile and turns every failure into one line of text; cues
 * that pass add nothing.
 */
#include "tools/render/cue_check_text.h"

#include <filesystem>
#include <system_error>

#include "audio/cue_check.h"
#include "presets/preset_file.h"

namespace pulsewell::render {

std::vector<std::string> CueProblems(const UserPreset& preset) {
  std::vector<std::string> problems;
  for (size_t i = 0; i < preset.cues.size(); ++i) {
    const std::string& name = preset.cueNames[i];
    // An empty resolved path falls back to the name as typed, so the check and the message still
    // have a path.
    const std::string& played = preset.cuePaths[i].empty() ? name : preset.cuePaths[i];
    std::string reason;
    if (CheckCueFile(played, reason)) continue;
    std::string places = played + ": " + reason;
    // A relative name not found beside the preset file was looked for there first.
    std::error_code failed;
    const std::filesystem::path beside =
        std::filesystem::absolute(preset.path, failed).parent_path() / name;
    // An absolute name has no second place, and when `played` is already the path beside the
    // preset, listing it again would repeat the same failure.
    if (!std::filesystem::path(name).is_absolute() && beside.string() != played) {
      std::string besideReason;
      CheckCueFile(beside.string(), besideReason);
      places = beside.string() + ": " + besideReason + "; " + places;
    }
    problems.push_back(preset.path + ":" + std::to_string(preset.cueLines[i]) + ": cue " +
                       std::to_string(i + 1) + ": '" + name + "' cannot be played: " + places);
  }
  return problems;
}

}  // namespace pulsewell::render
