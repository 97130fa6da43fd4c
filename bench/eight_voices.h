// The benchmarks' heavy palette: eight voices (two of each kind, mixed shapes) over brown,
// pink and white noise, around `carrier`.
#pragma once

#include "audio/mix_parameters.h"

namespace pulsewell::bench {

inline MixParameters EightVoices(double carrier = 200.0) {
  MixParameters mix;
  const VoiceParameters voices[] = {
      {VoiceKind::kBinaural, WaveShape::kSine, carrier, 10, 0.1},
      {VoiceKind::kBinaural, WaveShape::kSquare, carrier + 100, 6, 0.08},
      {VoiceKind::kMonaural, WaveShape::kSine, carrier + 200, 8, 0.08},
      {VoiceKind::kMonaural, WaveShape::kTriangle, carrier + 300, 4, 0.08},
      {VoiceKind::kIsochronic, WaveShape::kSine, carrier + 50, 10, 0.08},
      {VoiceKind::kIsochronic, WaveShape::kSawtooth, carrier + 150, 7, 0.08},
      {VoiceKind::kTone, WaveShape::kSine, carrier - 50, 0, 0.08},
      {VoiceKind::kTone, WaveShape::kSquare, carrier + 400, 0, 0.08}};
  for (const VoiceParameters& voice : voices) mix.voices[mix.voiceCount++] = voice;
  mix.brown = 0.1;
  mix.pink = 0.1;
  mix.white = 0.05;
  return mix;
}

}  // namespace pulsewell::bench
