#include "tools/render/preset_lookup.h"

#include <cctype>
#include <vector>

#include "presets/preset_catalogue.h"
#include "tools/render/name_suggestion.h"

namespace pulsewell::render {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string PresetChoices() {
  std::string text = "the presets are:\n";
  for (int i = 0; i < kPresetCount; ++i) {
    text += "  " + std::to_string(i) + "  " + kPresetDisplayNames[i] + "\n";
  }
  return text;
}

}  // namespace

PresetLookup FindPreset(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kPresetCount) {
    return {text[0] - '0', {}};
  }
  const std::string wanted = Lower(text);
  std::vector<int> matches;
  if (!wanted.empty()) {
    for (int i = 0; i < kPresetCount; ++i) {
      const std::string name = Lower(kPresetDisplayNames[i]);
      if (name == wanted) return {i, {}};
      if (name.compare(0, wanted.size(), wanted) == 0) matches.push_back(i);
    }
  }
  if (matches.size() == 1) return {matches[0], {}};

  PresetLookup failed;
  if (matches.empty()) {
    const std::string nearest = NearestName(
        text, std::vector<std::string>(kPresetDisplayNames, kPresetDisplayNames + kPresetCount));
    failed.error = "unknown preset '" + text + "'";
    if (!nearest.empty()) {
      const bool spaced = nearest.find(' ') != std::string::npos;
      failed.error += " (did you mean " + (spaced ? "'" + nearest + "'" : nearest) + "?)";
    }
    failed.error += "; ";
  } else {
    failed.error = "'" + text + "' matches more than one preset (";
    for (size_t k = 0; k < matches.size(); ++k) {
      failed.error += (k ? ", " : "") + std::string(kPresetDisplayNames[matches[k]]);
    }
    failed.error += "); ";
  }
  failed.error += PresetChoices();
  return failed;
}

}  // namespace pulsewell::render
