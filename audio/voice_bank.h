// The mix of a palette step: up to sixteen voices (binaural, monaural, isochronic, plain
// tone, bell, spin; four band-limited shapes) over brown, pink and white noise, summed with
// saturation.
// The ToneGenerator hands it each new MixParameters and the brown walk; voice n keeps its
// phases from one set to the next, and a level change (a voice that comes or goes included)
// is eased over kEaseFrames so that nothing clicks. A bell struck by a set rings down on its
// own (kBellDecayFrames), past the end of its segment while no other voice takes its place.
//
// Threads: the audio thread (or the offline renderer's) only, inside the ToneGenerator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/brown_noise.h"
#include "audio/colour_noise.h"
#include "audio/mix_parameters.h"
#include "audio/spin_delay.h"
#include "audio/wave_tables.h"

namespace pulsewell {

class VoiceBank {
 public:
  static constexpr size_t kEaseFrames = 441;  // 10 ms
  // The isochronic gate: open for the first half of each beat period, with raised-cosine
  // edges of an eighth of a period each; silent for the second half.
  static constexpr double kGateOpen = 0.5;
  static constexpr double kGateEdge = 0.125;
  // A bell's ring: exp(-t / decay) - exp(-t / attack). It peaks about 3 ms after the strike
  // at 0.99 of its level, is 60 dB down after 2 s and is gone (-100 dB) after 3.3 s.
  static constexpr double kBellDecayFrames = 2.0 * 44100.0 / 6.907755278982137;  // ln 1000
  static constexpr double kBellAttackFrames = 22.05;                             // 0.5 ms
  static constexpr double kBellGone = 1e-5;

  VoiceBank();

  // The set that the next frames sound; every voice's shape must have been prepared.
  void Take(const MixParameters& mix);
  // Mixes `frames` frames into `out`, drawing the brown walk once per frame.
  void Render(BrownNoise& brown, int16_t* out, size_t frames);

  // Voice 0's ear phases, in cycles [0, 1): the generator's plain path hands its pair over
  // with Continue (levels at once, no easing, in full-scale units) and takes the phases back.
  void Continue(double leftPhase, double rightPhase, int32_t toneLevel, int32_t noiseLevel);
  double Voice0Phase(int ear) const { return voices[0].phase[ear]; }
  // The colours' seed, and from it each spin voice's own noise.
  void SeedColours(uint32_t seed);

 private:
  struct Voice {
    VoiceParameters set;
    // Per oscillator (binaural: left, right; monaural: upper, lower; others: the first).
    double phase[2] = {0.0, 0.0};
    double step[2] = {0.0, 0.0};
    wave_tables::Table table[2] = {nullptr, nullptr};
    double gatePhase = 0.0;
    double gateStep = 0.0;
    float level = 0.0f;  // in force (full scale 32767), eased toward target
    float target = 0.0f;
    size_t easeLeft = 0;
    float easeStep = 0.0f;
    // A bell's ring: the decay and the attack term (the ring is their difference).
    double ringDecay = 0.0;
    double ringAttack = 0.0;
    // A spin's delay swing in frames, eased toward target, and its noise.
    double width = 0.0;
    double widthTarget = 0.0;
    double widthStep = 0.0;
    size_t widthLeft = 0;
    ColourNoise colours;
    BrownNoise brown;
    SpinDelay delay;
  };
  struct Noise {
    float level = 0.0f;
    float target = 0.0f;
    size_t easeLeft = 0;
    float easeStep = 0.0f;
  };

  void RenderVoice(Voice& voice, float* left, float* right, size_t frames);
  void RenderBell(Voice& voice, const float* level, float* left, float* right, size_t frames);
  void RenderSpin(Voice& voice, const float* level, float* left, float* right, size_t frames);
  void TakeBell(Voice& voice, const VoiceParameters& set, VoiceKind before, bool sounding);
  void TakeSpin(Voice& voice, const VoiceParameters& set, VoiceKind before, bool sounding);
  float SpinDraw(Voice& voice);
  static void SetTarget(float target, float& level, float& goal, size_t& easeLeft, float& easeStep);

  Voice voices[kMaxVoices];
  int32_t voiceCount = 0;  // voices sounding or easing out
  Noise brownLevel, pinkLevel, whiteLevel;
  ColourNoise colours;
};

}  // namespace pulsewell
