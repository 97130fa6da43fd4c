#include "presets/sbg_file.h"

#include <filesystem>

#include "presets/sbg_parser.h"
#include "presets/sbg_timeline.h"
#include "presets/sbg_to_toml.h"

namespace pulsewell {

bool IsSequenceFileName(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 's' && (tail[2] | 0x20) == 'b' &&
         (tail[3] | 0x20) == 'g';
}

std::string SequenceFileToToml(std::string_view text, const std::string& path,
                               std::vector<std::string>& errors,
                               std::vector<std::string>& warnings) {
  sbg::ParseResult parsed = sbg::ParseSequenceText(text, path);
  if (!parsed.sequence) {
    errors = std::move(parsed.errors);
    return "";
  }
  warnings = parsed.sequence->warnings;
  const sbg::TimelineResult lowered = sbg::LowerSequence(*parsed.sequence, path);
  if (!lowered.error.empty()) {
    errors.push_back(lowered.error);
    return "";
  }
  const std::string stem = std::filesystem::path(path).stem().string();
  return sbg::TimelineToToml(*parsed.sequence, lowered.timeline, stem);
}

PresetFileResult ParseSequenceFile(std::string_view text, const std::string& path) {
  PresetFileResult result;
  std::vector<std::string> warnings;
  const std::string toml = SequenceFileToToml(text, path, result.errors, warnings);
  if (toml.empty()) return result;
  return ParsePresetText(toml, path);
}

}  // namespace pulsewell
