/*
 * Finds the preset-file word for an enum value by scanning its table; the views returned point at
 * string literals, so they stay valid.
 */
#include "presets/palette_names.h"

namespace pulsewell {

namespace {

// N is deduced, so longer tables need no change here.
template <typename T, size_t N>
std::string_view NameIn(const PaletteWord<T> (&words)[N], T value) {
  for (const auto& word : words) {
    if (word.value == value) return word.name;
  }
  return {};
}

}  // namespace

std::string_view NameOf(VoiceKind kind) {
  return NameIn(kVoiceKindWords, kind);
}

std::string_view NameOf(WaveShape wave) {
  return NameIn(kWaveShapeWords, wave);
}

std::string_view NameOf(NoiseColour colour) {
  return NameIn(kNoiseColourWords, colour);
}

}  // namespace pulsewell
