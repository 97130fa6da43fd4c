// What the player remembers between runs: the last preset (by its name, so a user preset whose
// file moved still matches), the volume and what the time field shows. Kept in
// ${XDG_STATE_HOME:-~/.local/state}/pulsewell/state, a small text file of "key = value" lines,
// replaced whole at each change. A file that is unreadable, not a regular file, larger than
// 4 KiB or not of this form is ignored (one line on standard error with PULSEWELL_DEBUG=1), as
// silently as a missing one: the player then starts as it always did, with the first preset
// at 50 %.
//
// User-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pulsewell {

struct RememberedSettings {
  std::string presetName;  // UTF-8; empty when none is remembered
  int32_t volumePercent = 50;
  bool showTimeLeft = false;

  bool operator==(const RememberedSettings&) const = default;
};

inline constexpr size_t kStateFileLimit = 4096;

// The file's path; empty when neither XDG_STATE_HOME (absolute) nor HOME is set.
std::string StateFilePath();

// The file's text, and back; Parse gives nothing, with the reason, for a text not of this form
// (a line without "=", an unknown key, a volume that is not a whole number from 0 to 100, a
// time other than "elapsed" or "left"); `why` may be null.
std::string FormatSettings(const RememberedSettings& settings);
std::optional<RememberedSettings> ParseSettings(const std::string& text, std::string* why);

// Reads `path`; nothing when there is none, nothing and the debug line when it cannot be used.
std::optional<RememberedSettings> LoadSettings(const std::string& path);
// Writes `path` atomically; a failure is only a debug line.
void SaveSettings(const std::string& path, const RememberedSettings& settings);

}  // namespace pulsewell
