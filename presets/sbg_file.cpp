/*
 * Turns a sequence's text into a preset by way of TOML text. SequenceFileToToml parses the text,
 * lowers the sequence to a timeline and writes that out; an error in either of the first two steps
 * ends it with an empty string. ParseSequenceFile takes the empty string for failure, and
 * otherwise hands the text to ParsePresetText and rewords the errors that come back.
 */
#include "presets/sbg_file.h"

#include <filesystem>

#include "presets/sbg_parser.h"
#include "presets/sbg_timeline.h"
#include "presets/sbg_to_toml.h"

namespace pulsewell {

namespace {

// "path:12:5: what is wrong" without its "path:12:5: ".
std::string_view WithoutPlace(std::string_view error, std::string_view path) {
  if (!error.starts_with(path)) return error;
  error.remove_prefix(path.size());
  size_t at = 0;
  while (at < error.size() && (error[at] == ':' || (error[at] >= '0' && error[at] <= '9'))) ++at;
  if (at < error.size() && error[at] == ' ') ++at;
  return error.substr(at);
}

}  // namespace

bool IsSequenceFileName(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view tail = path.substr(path.size() - 4);
  // Setting bit 0x20 folds an ASCII capital to its small letter: 'S' (0x53) compares as 's'
  // (0x73).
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
  // Copied before lowering, so the caller has them even when lowering then fails.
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
  // The assignment replaces the whole result, so the sequence's own warnings wait in a local and
  // are put in front afterwards.
  result = ParsePresetText(toml, path);
  // The places in the converted text mean nothing to the sequence's author: what is wrong is
  // said of the timeline as a whole.
  for (std::string& error : result.errors) {
    error = path +
            ": the sequence's timeline cannot be played: " + std::string(WithoutPlace(error, path));
  }
  result.warnings.insert(result.warnings.begin(), warnings.begin(), warnings.end());
  return result;
}

}  // namespace pulsewell
