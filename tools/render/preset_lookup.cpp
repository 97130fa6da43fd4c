/*
 * Resolves the text given for a preset against the current shelf, strictest reading first: a slot
 * number, then a whole name, then a prefix that fits a single name. A failure leaves the index at
 * -1 and returns a message that ends with the list of presets. A separate test on the text alone
 * tells preset file paths from names.
 */
#include "tools/render/preset_lookup.h"

#include <vector>

#include "presets/sbg_file.h"
#include "tools/render/lower_case.h"
#include "tools/render/name_suggestion.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {

namespace {

std::string PresetChoices(const PresetShelf& shelf) {
  std::string text = "the presets are:\n";
  for (int i = 0; i < shelf.Count(); ++i) {
    text += "  " + std::to_string(i) + "  " + shelf.Name(i) + "\n";
  }
  return text;
}

// The index the text is, or -1: decimal digits without a leading zero, below `count`.
int IndexIn(const std::string& text, int count) {
  // The digit test keeps stoi from throwing and the two-character limit keeps it from overflowing.
  // With nine presets "7" gives 7, while "07", "12" and "100" give -1 and are then tried as names.
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      (text.size() > 1 && text[0] == '0')) {
    return -1;
  }
  const int index = std::stoi(text);
  return index < count ? index : -1;
}

}  // namespace

PresetLookup FindPreset(const std::string& text) {
  const PresetShelf& shelf = RenderShelf();
  if (const int index = IndexIn(text, shelf.Count()); index >= 0) return {index, {}};
  const std::string wanted = LowerCase(text);
  std::vector<int> matches;
  std::vector<std::string> names;
  for (int i = 0; i < shelf.Count(); ++i) names.emplace_back(shelf.Name(i));
  // An empty text would be a prefix of every name, so it skips the search and ends as unknown.
  if (!wanted.empty()) {
    for (int i = 0; i < shelf.Count(); ++i) {
      const std::string name = LowerCase(names[i]);
      // A user preset may share a built-in's name: the first one named wins.
      if (name == wanted) return {i, {}};
      // Prefix matches are only collected here, because a later name may equal the text exactly
      // and then wins over them.
      if (name.compare(0, wanted.size(), wanted) == 0) matches.push_back(i);
    }
  }
  if (matches.size() == 1) return {matches[0], {}};

  PresetLookup failed;
  if (matches.empty()) {
    const std::string nearest = NearestName(text, names);
    failed.error = "unknown preset '" + text + "'";
    if (!nearest.empty()) {
      const bool spaced = nearest.find(' ') != std::string::npos;
      failed.error += " (did you mean " + (spaced ? "'" + nearest + "'" : nearest) + "?)";
    }
    failed.error += "; ";
  } else {
    failed.error = "'" + text + "' matches more than one preset (";
    for (size_t k = 0; k < matches.size(); ++k) {
      failed.error += (k ? ", " : "") + names[matches[k]];
    }
    failed.error += "); ";
  }
  failed.error += PresetChoices(shelf);
  return failed;
}

bool IsPresetFilePath(const std::string& text) {
  if (text.find('/') != std::string::npos) return true;
  return LowerCase(text).ends_with(".toml") || IsSequenceFileName(text);
}

}  // namespace pulsewell::render
