/*
 * Finds the user's preset folder from the environment and loads its files into a list bounded by
 * the number of user slots. Names are collected and sorted first, then read one after another, so
 * name order decides which slot a preset gets. A file with errors does not stop the load: they
 * become messages beside the presets.
 */
#include "presets/preset_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/terminal_text.h"
#include "presets/preset_file.h"
#include "presets/preset_shelf.h"
#include "presets/sbg_file.h"

namespace pulsewell {

namespace {

constexpr size_t kLeftOutNamed = 5;

// The names of the folder's *.toml and *.sbg entries, sorted; files, links and odd entries alike
// (the reader says what is wrong with an entry that is not a readable file).
std::vector<std::string> PresetFileNames(const std::filesystem::path& folder,
                                         std::vector<std::string>& messages) {
  std::vector<std::string> names;
  std::error_code failed;
  std::filesystem::directory_iterator entries(folder, failed);
  if (failed) {
    // A missing folder is silent, while another failure, such as a denied permission, leaves a
    // message.
    if (failed != std::errc::no_such_file_or_directory) {
      messages.push_back(TerminalText(folder.string() + ": " + failed.message()));
    }
    return names;
  }
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(failed)) {
    if (failed) break;
    const std::string name = entries->path().filename().string();
    // The length check asks for something before the extension: a.toml has 6 characters and
    // passes, .toml has 5 and does not.
    const bool preset = (name.size() > 5 && name.ends_with(".toml")) ||
                        (name.size() > 4 && IsSequenceFileName(name));
    if (preset && name[0] != '.') names.push_back(name);
  }
  // Directory order is unspecified. This order goes by character codes, so 10.toml comes before
  // 2.toml.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string UserPresetFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored just as an unset one is, and HOME decides.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0) {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/pulsewell/presets";
}

FolderPresets ReadPresetFolder(const std::string& folder, const std::string& sampleDirectory) {
  FolderPresets read;
  if (folder.empty()) return read;
  const std::filesystem::path base(folder);
  const std::vector<std::string> names = PresetFileNames(base, read.messages);
  std::vector<std::string> leftOut;
  for (const std::string& name : names) {
    // Counts presets read, not names tried, so a file with errors uses up no slot. Once the list
    // is full, later files are noted without being opened.
    if (read.presets.size() == static_cast<size_t>(kUserPresetSlots)) {
      leftOut.push_back(name);
      continue;
    }
    PresetFileResult file = ReadPresetFile((base / name).string(), sampleDirectory);
    if (file.preset == nullptr) {
      for (std::string& error : file.errors) read.messages.push_back(std::move(error));
    } else {
      for (std::string& warning : file.warnings) read.messages.push_back(std::move(warning));
      read.presets.push_back(std::move(file.preset));
    }
  }
  if (!leftOut.empty()) {
    // A few names, and how many more: a folder of thousands gives one short line.
    std::string message = folder + ": only 16 presets fit; left out:";
    // With 8 left out, 5 are named and the line ends in "and 3 more".
    const size_t named = std::min(leftOut.size(), kLeftOutNamed);
    for (size_t i = 0; i < named; ++i) message += " " + leftOut[i];
    if (leftOut.size() > named)
      message += " and " + std::to_string(leftOut.size() - named) + " more";
    read.messages.push_back(TerminalText(message));
  }
  return read;
}

}  // namespace pulsewell
