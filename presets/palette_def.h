// What a user's segment may add to the catalogue's one binaural pair over brown noise: how its
// own voice is made, further voices, and pink and white noise. The built-ins have none of it.
// Filled by the preset file reader on the main thread; read-only afterwards from any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace pulsewell {

// How a voice's carrier and beat reach the ears. A bell is struck at its segment's first frame
// and rings down on its own; a spin is noise whose delay between the ears swings at the beat
// (both only as further voices).
enum class VoiceKind : uint8_t { kBinaural, kMonaural, kIsochronic, kTone, kBell, kSpin };
enum class WaveShape : uint8_t { kSine, kSquare, kTriangle, kSawtooth };
enum class NoiseColour : uint8_t { kPink, kBrown, kWhite };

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
  // A spin's swing of the delay between the ears, in microseconds, and its noise.
  double widthStartUs = 0.0;
  double widthEndUs = 0.0;
  NoiseColour colour = NoiseColour::kPink;
};

struct SegmentPalette {
  VoiceKind kind = VoiceKind::kBinaural;  // of the segment's own voice
  WaveShape wave = WaveShape::kSine;
  double pinkStart = 0.0;
  double pinkEnd = 0.0;
  double whiteStart = 0.0;
  double whiteEnd = 0.0;
  std::vector<VoiceDef> voices;  // the further voices, in order
  // The gain on every cue while the segment plays.
  double mixStart = 1.0;
  double mixEnd = 1.0;

  // True when the segment's tones sound as a catalogue segment's do: its own binaural sine
  // voice over brown noise, nothing else.
  bool TonesPlain() const {
    return kind == VoiceKind::kBinaural && wave == WaveShape::kSine && pinkStart == 0.0 &&
           pinkEnd == 0.0 && whiteStart == 0.0 && whiteEnd == 0.0 && voices.empty();
  }
  // ... and its cues at their own volume too.
  bool IsPlain() const { return TonesPlain() && mixStart == 1.0 && mixEnd == 1.0; }
};

}  // namespace pulsewell
