// What a user's segment may add to the catalogue's one binaural pair over brown noise: how its
// own voice is made, further voices, and pink and white noise. The built-ins have none of it.
// Filled by the preset file reader on the main thread; read-only afterwards from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace pulsewell {

// How a voice's carrier and beat reach the ears.
enum class VoiceKind : uint8_t { kBinaural, kMonaural, kIsochronic, kTone };
enum class WaveShape : uint8_t { kSine, kSquare, kTriangle, kSawtooth };

// The segment's own voice plus at most this many.
inline constexpr int kMaxExtraVoices = 15;
inline constexpr int kMaxVoices = kMaxExtraVoices + 1;

// One further voice of a segment: linear ramps from start to end, like the segment's own.
struct VoiceDef {
  VoiceKind kind = VoiceKind::kBinaural;
  WaveShape wave = WaveShape::kSine;
  double carrierStartHz = 0.0;
  double carrierEndHz = 0.0;
  double beatStartHz = 0.0;  // 0 for a tone
  double beatEndHz = 0.0;
  double levelStart = 0.0;
  double levelEnd = 0.0;
};

struct SegmentPalette {
  VoiceKind kind = VoiceKind::kBinaural;  // of the segment's own voice
  WaveShape wave = WaveShape::kSine;
  double pinkStart = 0.0;
  double pinkEnd = 0.0;
  double whiteStart = 0.0;
  double whiteEnd = 0.0;
  std::vector<VoiceDef> voices;  // the further voices, in order

  // True when the segment sounds as a catalogue segment does: its own binaural sine voice
  // over brown noise, nothing else.
  bool IsPlain() const {
    return kind == VoiceKind::kBinaural && wave == WaveShape::kSine && pinkStart == 0.0 &&
           pinkEnd == 0.0 && whiteStart == 0.0 && whiteEnd == 0.0 && voices.empty();
  }
};

}  // namespace pulsewell
