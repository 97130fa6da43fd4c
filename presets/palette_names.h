// The words the preset files use for a voice's kind, its wave shape and a noise's colour, one
// table per kind of value, in the order a message lists them. The preset files read and write
// them and the renderer shows them. Constant data: any thread.
#pragma once

#include <optional>
#include <string_view>

#include "presets/palette_def.h"

namespace pulsewell {

template <typename T>
struct PaletteWord {
  std::string_view name;
  T value;
};

// A segment's own voice may be one of the first three.
inline constexpr PaletteWord<VoiceKind> kVoiceKindWords[] = {{"binaural", VoiceKind::kBinaural},
                                                             {"monaural", VoiceKind::kMonaural},
                                                             {"isochronic", VoiceKind::kIsochronic},
                                                             {"tone", VoiceKind::kTone},
                                                             {"bell", VoiceKind::kBell},
                                                             {"spin", VoiceKind::kSpin}};
inline constexpr PaletteWord<WaveShape> kWaveShapeWords[] = {{"sine", WaveShape::kSine},
                                                             {"square", WaveShape::kSquare},
                                                             {"triangle", WaveShape::kTriangle},
                                                             {"sawtooth", WaveShape::kSawtooth}};
inline constexpr PaletteWord<NoiseColour> kNoiseColourWords[] = {
    {"pink", NoiseColour::kPink}, {"brown", NoiseColour::kBrown}, {"white", NoiseColour::kWhite}};

// The word for a value; "" for none of the enum's values.
std::string_view NameOf(VoiceKind kind);
std::string_view NameOf(WaveShape wave);
std::string_view NameOf(NoiseColour colour);

// The value `name` stands for among `words` (one of the tables above, or a part of one);
// nullopt when it is not there. Case matters.
constexpr auto ParseWord(const auto& words, std::string_view name)
    -> std::optional<decltype(words[0].value)> {
  for (const auto& word : words) {
    if (word.name == name) return word.value;
  }
  return std::nullopt;
}

}  // namespace pulsewell
