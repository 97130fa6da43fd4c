/*
 * Synthesises a 12-second sung note by adding sine harmonics. Each voice wavers around its base
 * pitch, and its harmonics are weighted by a vowel's resonances, which move from "o" to a hum as
 * time passes. AddVoice adds into the shared buffer, so the voices mix by summing, and the result
 * is not scaled to a peak here.
 */
#include "tools/samples/chant_sample.h"

#include <algorithm>
#include <cmath>

#include "tools/samples/sample_random.h"

namespace pulsewell::samples {
namespace {

constexpr uint32_t kRate = 22050;
constexpr double kSeconds = 12.0;
constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kTopHz = 5000.0;  // harmonics above this add only buzz
constexpr int kFormants = 4;
constexpr size_t kBlock = 32;  // harmonic gains are recomputed per block

// The arrays run in parallel: index f is one resonance's centre, width and strength.
struct Vowel {
  double hz[kFormants];
  double width[kFormants];
  double gain[kFormants];
};

constexpr Vowel kO = {{450, 800, 2830, 3300}, {80, 90, 130, 160}, {1.0, 0.55, 0.10, 0.06}};
constexpr Vowel kU = {{325, 700, 2530, 3200}, {70, 80, 120, 160}, {1.0, 0.30, 0.04, 0.03}};
constexpr Vowel kM = {{260, 1100, 2500, 3300}, {70, 220, 250, 250}, {1.0, 0.07, 0.02, 0.01}};

double SmoothStep(double x) {
  // The clamp lets callers pass times before or after a transition and get exactly 0 or 1.
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(M_PI * x);
}

Vowel Mix(const Vowel& a, const Vowel& b, double x) {
  Vowel v{};
  for (int f = 0; f < kFormants; ++f) {
    v.hz[f] = a.hz[f] + (b.hz[f] - a.hz[f]) * x;
    v.width[f] = a.width[f] + (b.width[f] - a.width[f]) * x;
    v.gain[f] = a.gain[f] + (b.gain[f] - a.gain[f]) * x;
  }
  return v;
}

// "o" held, then closing through "u" to the hum.
Vowel VowelAt(double t) {
  if (t < 6.0) return kO;
  if (t < 7.2) return Mix(kO, kU, SmoothStep((t - 6.0) / 1.2));
  // At 7.2 s both mixes give kU, so the vowel does not jump; from 8.5 s it stays at kM.
  return Mix(kU, kM, SmoothStep((t - 7.2) / 1.3));
}

double FormantGain(const Vowel& v, double hz) {
  double g = 0.015;  // a little energy between the formants keeps the voice from whistling
  for (int f = 0; f < kFormants; ++f) {
    // `d` is 1 at half the width from the centre, where the gain is halved: for kO's first
    // formant, at 490 Hz.
    const double d = (hz - v.hz[f]) / (0.5 * v.width[f]);
    g += v.gain[f] / (1.0 + d * d);
  }
  return g;
}

// Soft attack, long release, exactly silent at both ends.
double Envelope(double t) {
  // Full level from 1.4 s to 8.6 s.
  return SmoothStep(t / 1.4) * (1.0 - SmoothStep((t - 8.6) / (kSeconds - 8.6)));
}

struct Voice {
  double baseHz;
  double level;
  double vibratoPhase;
  double driftPhase;
};

void AddVoice(std::vector<double>& out, const Voice& voice) {
  // The 5 % margin covers the pitch movement, which stays below 1 %: 98 Hz gets 48 harmonics, 49
  // Hz gets 97.
  const int harmonics = static_cast<int>(kTopHz / (voice.baseHz * 1.05));
  std::vector<double> gain(harmonics + 1);
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A small scoop up to pitch, then vibrato that grows in as the note settles.
    const double scoop = -0.02 * (1.0 - SmoothStep(t / 0.4));
    const double vibrato =
        0.0035 * SmoothStep((t - 1.5) / 2.5) * std::sin(kTwoPi * 5.1 * t + voice.vibratoPhase);
    const double drift = 0.003 * std::sin(kTwoPi * 0.13 * t + voice.driftPhase);
    const double hz = voice.baseHz * (1.0 + scoop + vibrato + drift);
    if (i % kBlock == 0) {
      const Vowel vowel = VowelAt(t);
      for (int k = 1; k <= harmonics; ++k) gain[k] = FormantGain(vowel, k * hz) / k;
    }
    double s = 0.0;
    for (int k = 1; k <= harmonics; ++k) s += gain[k] * std::sin(k * phase);
    out[i] += voice.level * Envelope(t) * s;
    // Summing the phase keeps the wave continuous while the pitch moves. Wrapping by a full turn
    // is harmless because `k` is whole.
    phase = std::fmod(phase + kTwoPi * hz / kRate, kTwoPi);
  }
}

}  // namespace

SampleSound SynthesiseChant() {
  SampleRandom random(0x43484E54ull);
  SampleSound sound;
  sound.rate = kRate;
  sound.channels = 1;
  sound.samples.assign(static_cast<size_t>(kSeconds * kRate), 0.0);
  // Braced initialisers are evaluated left to right, so reordering voices changes which phases
  // they draw. The second is slightly sharp of the first and beats slowly against it; the third
  // lies an octave below.
  const Voice voices[] = {
      {98.0, 1.0, random.Range(0, kTwoPi), random.Range(0, kTwoPi)},
      {98.0 * 1.003, 0.5, random.Range(0, kTwoPi), random.Range(0, kTwoPi)},
      {49.0, 0.35, random.Range(0, kTwoPi), random.Range(0, kTwoPi)},
  };
  for (const Voice& voice : voices) AddVoice(sound.samples, voice);
  return sound;
}

}  // namespace pulsewell::samples
