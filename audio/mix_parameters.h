// One step's sound for the voice bank: every voice's kind, shape, carrier, beat and level,
// and the three noise levels. Handed by the sequencer (or the offline renderer) to
// ToneGenerator::SetMix as one unit.
#pragma once

#include <cstdint>

#include "presets/palette_def.h"

namespace pulsewell {

struct VoiceParameters {
  VoiceKind kind = VoiceKind::kBinaural;
  WaveShape wave = WaveShape::kSine;
  double carrierHz = 0.0;
  double beatHz = 0.0;
  double level = 0.0;    // 0 to 1 of full scale
  double widthUs = 0.0;  // a spin's swing of the delay between the ears
  NoiseColour colour = NoiseColour::kPink;
  bool strike = false;  // a bell is struck on this set (its segment's first step)
};

struct MixParameters {
  VoiceParameters voices[kMaxVoices];
  int32_t voiceCount = 0;
  double brown = 0.0;
  double pink = 0.0;
  double white = 0.0;
};

}  // namespace pulsewell
