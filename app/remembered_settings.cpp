/*
 * Turns the remembered settings into a small text file and back. Saving formats the whole
 * structure and replaces the file; loading reads it under a size limit and parses it line by line
 * into a fresh structure that starts from the defaults. Parsing is all or nothing: one bad line
 * discards what was read before it, while a setting with no line keeps its default. Failures to
 * read, parse or write end in a debug line and are not passed on as errors.
 */
#include "app/remembered_settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/host/desktop.h"
#include "platform/system/small_file.h"

namespace pulsewell {

namespace {

// Dropping "\r" lets a file with Windows line ends parse too. The result is a view into `text`, so
// it lives no longer than that text; blank input gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool ParseVolume(std::string_view text, int32_t* percent) {
  int32_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not part of the number, so the end is compared
  // as well: "50%" parses as 50 but is refused. `percent` is written only on success.
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 100) {
    return false;
  }
  *percent = value;
  return true;
}

}  // namespace

std::string StateFilePath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  // A relative XDG_STATE_HOME is passed over in favour of HOME, so the file's place never depends
  // on the working directory.
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0) {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return base + "/pulsewell/state";
}

std::string FormatSettings(const RememberedSettings& settings) {
  std::string text = "# Pulsewell's remembered settings, rewritten at each change\n";
  // Without a name the line is left out, and reading the file back leaves presetName empty.
  if (!settings.presetName.empty()) text += "preset = " + settings.presetName + "\n";
  text += "volume = " + std::to_string(settings.volumePercent) + "\n";
  text += std::string("time = ") + (settings.showTimeLeft ? "left" : "elapsed") + "\n";
  return text;
}

std::optional<RememberedSettings> ParseSettings(const std::string& text, std::string* why) {
  RememberedSettings settings;
  bool any = false;
  std::string_view rest = text;
  for (int line = 1; !rest.empty(); ++line) {
    const size_t end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end);
    // A last line without a newline is still read: `end` is npos, substr takes the remainder, and
    // the empty `rest` ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string_view content = Trimmed(raw);
    if (content.empty() || content[0] == '#') continue;
    // Split at the first "=" only, so a preset name may contain one: "preset = A = B" gives "A =
    // B".
    const size_t equals = content.find('=');
    const std::string_view key =
        equals == std::string_view::npos ? content : Trimmed(content.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Trimmed(content.substr(equals + 1));
    bool ok = equals != std::string_view::npos;
    // Comments and blank lines do not get here, so a file made only of those is refused below. A
    // key given twice is accepted, and the later line wins.
    any = true;
    if (ok && key == "preset") {
      settings.presetName = std::string(value);
    } else if (ok && key == "volume") {
      ok = ParseVolume(value, &settings.volumePercent);
    } else if (ok && key == "time") {
      ok = value == "elapsed" || value == "left";
      settings.showTimeLeft = value == "left";
    } else {
      ok = false;
    }
    if (!ok) {
      if (why)
        *why = "line " + std::to_string(line) + " is not one of 'preset = NAME', " +
               "'volume = 0-100', 'time = elapsed|left'";
      return std::nullopt;
    }
  }
  if (!any) {
    if (why) *why = "it holds no settings";
    return std::nullopt;
  }
  return settings;
}

std::optional<RememberedSettings> LoadSettings(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // No file is the first start's normal case, not a fault to tell of.
  std::error_code error;
  // The link itself is examined, not its target, so a dangling link counts as present and goes on
  // to the read, where a failure leaves a debug line.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::nullopt;
  std::string text;
  std::string why;
  if (!platform::ReadSmallFile(path, kStateFileLimit, text, why)) {
    platform::HostDebug("remembered settings not read from " + path + ": " + why);
    return std::nullopt;
  }
  std::optional<RememberedSettings> settings = ParseSettings(text, &why);
  if (!settings) platform::HostDebug("remembered settings in " + path + " ignored: " + why);
  return settings;
}

void SaveSettings(const std::string& path, const RememberedSettings& settings) {
  if (path.empty()) return;
  std::string why;
  if (!platform::WriteSmallFileAtomically(path, FormatSettings(settings), why)) {
    platform::HostDebug("remembered settings not written to " + path + ": " + why);
  }
}

}  // namespace pulsewell
