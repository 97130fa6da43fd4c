// The voice bank's mix: each pass of up to kPass frames sums the noises, then each voice in
// turn (its state stays in registers across the pass), into float ears, and saturates once.
#include "audio/voice_bank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pulsewell {

namespace {

constexpr double kSampleRate = 44100.0;
constexpr float kFullScale = 32767.0f;
// Render cuts its request into passes of at most this many frames, and the ear and level arrays on
// the stack are this long, so nothing may hand RenderVoice more.
constexpr size_t kPass = 256;
constexpr int32_t kGateSize = 1024;
// Multiplied in once per frame, so after kBellDecayFrames frames the ring has fallen to exp(-1),
// about 0.37 of its start; the attack factor works the same way over kBellAttackFrames.
const double kBellDecayPerFrame = std::exp(-1.0 / VoiceBank::kBellDecayFrames);
const double kBellAttackPerFrame = std::exp(-1.0 / VoiceBank::kBellAttackFrames);

// Linear interpolation in a band-limited cycle at `phase` (cycles, [0, 1)), then the advance.
inline float Oscillate(wave_tables::Table table, double& phase, double step) {
  // The phase must be below 1, so that i stays below kSize and table[i + 1] needs just one point
  // beyond the cycle.
  const double x = phase * wave_tables::kSize;
  const auto i = static_cast<int32_t>(x);
  const auto f = static_cast<float>(x - i);
  const float sample = table[i] + f * (table[i + 1] - table[i]);
  phase += step;
  // One subtraction is enough, because StepFor folds steps to a fraction of a cycle.
  if (phase >= 1.0) phase -= 1.0;
  return sample;
}

// The isochronic gate over one beat period, kGateSize + 1 points: the same for every bank,
// built once (a bank is copied with every saved state and seek).
struct GateShape {
  float points[kGateSize + 1];
  GateShape() {
    for (int32_t i = 0; i <= kGateSize; ++i) {
      const double x = static_cast<double>(i) / kGateSize;
      double g = 0.0;
      if (x < VoiceBank::kGateEdge) {
        // A raised cosine takes the gate from 0 to 1 over kGateEdge; it stays open, falls along
        // the mirrored curve to 0 at kGateOpen, and is shut for the rest of the beat.
        g = 0.5 - 0.5 * std::cos(std::numbers::pi * x / VoiceBank::kGateEdge);
      } else if (x < VoiceBank::kGateOpen - VoiceBank::kGateEdge) {
        g = 1.0;
      } else if (x < VoiceBank::kGateOpen) {
        g = 0.5 -
            0.5 * std::cos(std::numbers::pi * (VoiceBank::kGateOpen - x) / VoiceBank::kGateEdge);
      }
      points[i] = static_cast<float>(g);
    }
  }
};

const float* GateTable() {
  static const GateShape shape;
  return shape.points;
}

// Reads the gate as Oscillate reads a wave: phase 0.25 gives x = 256, point 256 exactly. The last
// interval, i = 1023, reads points[1024], which is why the table has one extra point.
inline float Gate(const float* gate, double& phase, double step) {
  const double x = phase * kGateSize;
  const auto i = static_cast<int32_t>(x);
  const auto f = static_cast<float>(x - i);
  const float value = gate[i] + f * (gate[i + 1] - gate[i]);
  phase += step;
  if (phase >= 1.0) phase -= 1.0;
  return value;
}

// Per-frame values of an eased level over the pass.
inline void Levels(float& level, size_t& easeLeft, float easeStep, float target, float* out,
                   size_t frames) {
  for (size_t k = 0; k < frames; ++k) {
    if (easeLeft > 0) {
      // The last step takes the target itself instead of the accumulated sum, whose rounding could
      // leave a faded level just off zero; Render skips a voice only when its level is exactly 0.
      level = --easeLeft == 0 ? target : level + easeStep;
    }
    out[k] = level;
  }
}

// Cycles per frame, folded into [0, 1): 441 Hz gives 0.01, and -441 Hz gives 0.99, which walks the
// cycle backwards by 0.01. A beat wider than twice the carrier therefore still works with phases
// that never go negative.
double StepFor(double hz) {
  const double step = hz / kSampleRate;
  return step - std::floor(step);
}

}  // namespace

VoiceBank::VoiceBank() {
  SpinDelay::PrepareKernel();
  // The gate is built on first use, so asking for it here keeps that work out of the mix.
  GateTable();
}

void VoiceBank::SetTarget(float target, float& level, float& goal, size_t& easeLeft,
                          float& easeStep) {
  // Compared with the goal, not the present level: a set that repeats the same target lets an ease
  // under way finish instead of starting it over. A new target eases from wherever the level
  // stands now, over the full kEaseFrames.
  if (target == goal) return;
  goal = target;
  easeLeft = kEaseFrames;
  easeStep = (target - level) / static_cast<float>(kEaseFrames);
}

void VoiceBank::SeedColours(uint32_t seed) {
  colours.Seed(seed);
  for (uint32_t i = 0; i < static_cast<uint32_t>(kMaxVoices); ++i) {
    // Each voice's seed follows from the one given, so the same seed repeats the same sound. Both
    // multipliers are odd, so different voices get different seeds even after 32-bit wrapping.
    const uint32_t own = (seed ^ (0x9E3779B9u * (i + 1))) * 2654435761u + 1u;
    voices[i].colours.Seed(own);
    voices[i].brown = BrownNoise{own, 0.0f};
  }
}

// Takes over the plain path's sound: phases in cycles, [0, 1), and levels in 16-bit sample units.
// Level and target are set together with no ease left, so nothing changes until the next Take,
// which eases from here.
void VoiceBank::Continue(double leftPhase, double rightPhase, int32_t toneLevel,
                         int32_t noiseLevel) {
  Voice& first = voices[0];
  first.phase[0] = leftPhase;
  first.phase[1] = rightPhase;
  first.level = first.target = static_cast<float>(toneLevel);
  first.easeLeft = 0;
  // Counts the first voice as present, so that a following set with no voices eases it out instead
  // of cutting it off.
  voiceCount = std::max(voiceCount, 1);
  brownLevel.level = brownLevel.target = static_cast<float>(noiseLevel);
  brownLevel.easeLeft = 0;
  // A bell of an earlier run rings no more into this one.
  for (Voice& voice : voices) {
    if (voice.set.kind != VoiceKind::kBell) continue;
    voice.ringDecay = voice.ringAttack = 0.0;
    voice.level = voice.target = 0.0f;
    voice.easeLeft = 0;
  }
}

// Struck: the ring starts over from what sounds at this position (so a bell struck again while
// it rings, or over a voice it replaces, does not jump), rising within a few milliseconds.
// Not struck (a bell reached mid-segment): whatever sounded there dies away as its ring.
void VoiceBank::TakeBell(Voice& voice, const VoiceParameters& set, VoiceKind before,
                         bool sounding) {
  // The ring strength heard now: a bell's is decay minus attack, any other sounding voice plays at
  // its full level (1), and silence is 0.
  const double now = before == VoiceKind::kBell ? voice.ringDecay - voice.ringAttack
                     : sounding                 ? 1.0
                                                : 0.0;
  if (set.strike) {
    voice.ringDecay = 1.0;
    // The ring is decay minus attack, so it begins at `now`: with now = 0.3 the attack part is 0.7
    // and the first frame rings at 0.3, then climbs as the attack part dies away faster than the
    // decay.
    voice.ringAttack = 1.0 - now;
  } else if (before != VoiceKind::kBell) {
    voice.ringDecay = now;
    voice.ringAttack = 0.0;
  }
  if (voice.ringDecay < kBellGone) return;  // rung out: silent until struck again
  const float target = static_cast<float>(set.level) * kFullScale;
  if (!sounding) {
    voice.level = voice.target = target;  // the ring is the onset
    voice.easeLeft = 0;
    return;
  }
  SetTarget(target, voice.level, voice.target, voice.easeLeft, voice.easeStep);
}

// A spin that starts from silence (or from another kind) fills its line first, so that its
// noise is there from the first frame, and takes its width at once.
void VoiceBank::TakeSpin(Voice& voice, const VoiceParameters& set, VoiceKind before,
                         bool sounding) {
  // Microseconds to frames: 500 us is 22.05 frames, and the delay need not be whole.
  const double width = set.widthUs * 1e-6 * kSampleRate;
  if (before != VoiceKind::kSpin || !sounding) {
    // SpinDraw picks the noise by voice.set.colour, so Take must have stored the new set before
    // this runs.
    for (int32_t i = 0; i < SpinDelay::kSize; ++i) voice.delay.Push(SpinDraw(voice));
    voice.width = voice.widthTarget = width;
    voice.widthLeft = 0;
  } else if (width != voice.widthTarget) {
    voice.widthTarget = width;
    // A spin already sounding eases to its new width, since a sudden change would make both read
    // positions jump in the noise.
    voice.widthLeft = kEaseFrames;
    voice.widthStep = (width - voice.width) / static_cast<double>(kEaseFrames);
  }
  voice.step[0] = StepFor(set.beatHz);
  // The table is chosen by the size of the beat frequency; its sign lives in the step alone and
  // reverses the direction of the swing.
  voice.table[0] = wave_tables::TableFor(WaveShape::kSine, std::abs(set.beatHz));
  SetTarget(static_cast<float>(set.level) * kFullScale, voice.level, voice.target, voice.easeLeft,
            voice.easeStep);
}

// One draw from the voice's own generators, so a spin never advances the sequences of the noise
// bed. White and pink come out of the same call, of which one is kept.
float VoiceBank::SpinDraw(Voice& voice) {
  float white = 0.0f;
  float pink = 0.0f;
  switch (voice.set.colour) {
    case NoiseColour::kBrown:
      return voice.brown.Next();
    case NoiseColour::kWhite:
      voice.colours.Next(white, pink);
      return white;
    case NoiseColour::kPink:
      break;
  }
  voice.colours.Next(white, pink);
  return pink;
}

// Moves the bank to a new set without a break: steps and tables change at once, phases carry on
// where they are, and levels ease. Voices are matched by position, so voice i of the new set
// continues whatever sounded at i.
void VoiceBank::Take(const MixParameters& mix) {
  const int32_t count = std::clamp(mix.voiceCount, 0, kMaxVoices);
  for (int32_t i = 0; i < count; ++i) {
    Voice& voice = voices[i];
    // Kind and sounding state are read before the set is overwritten below; TakeBell and TakeSpin
    // need what was there before.
    const VoiceKind before = voice.set.kind;
    const bool sounding = voice.level != 0.0f || voice.target != 0.0f;
    if (before == VoiceKind::kBell && mix.voices[i].kind != VoiceKind::kBell) {
      // Taken by another voice: the ring's strength becomes the level it eases from.
      voice.level *= static_cast<float>(voice.ringDecay - voice.ringAttack);
      // The target must follow the scaled level. If a bell at 8000 had rung down to 2000 and the
      // next voice also wanted 8000, SetTarget would otherwise see no change and leave it at 2000.
      voice.target = voice.level;
      voice.easeLeft = 0;
      voice.ringDecay = voice.ringAttack = 0.0;
    }
    voice.set = mix.voices[i];
    if (voice.set.kind == VoiceKind::kBell) {
      voice.step[0] = StepFor(voice.set.carrierHz);
      voice.table[0] = wave_tables::TableFor(WaveShape::kSine, voice.set.carrierHz);
      TakeBell(voice, voice.set, before, sounding);
      continue;
    }
    if (voice.set.kind == VoiceKind::kSpin) {
      TakeSpin(voice, voice.set, before, sounding);
      continue;
    }
    const double c = voice.set.carrierHz;
    const double halfBeat = voice.set.beatHz * 0.5;
    const bool pair =
        voice.set.kind == VoiceKind::kBinaural || voice.set.kind == VoiceKind::kMonaural;
    // A 200 Hz carrier with a 10 Hz beat gives 205 and 195 Hz. The other kinds use the first
    // oscillator only, and the second stands still.
    const double hz[2] = {pair ? c + halfBeat : c, pair ? c - halfBeat : 0.0};
    for (int j = 0; j < 2; ++j) {
      voice.step[j] = StepFor(hz[j]);
      voice.table[j] = wave_tables::TableFor(voice.set.wave, hz[j]);
    }
    voice.gateStep = voice.set.kind == VoiceKind::kIsochronic ? StepFor(voice.set.beatHz) : 0.0;
    SetTarget(static_cast<float>(voice.set.level) * kFullScale, voice.level, voice.target,
              voice.easeLeft, voice.easeStep);
  }
  for (int32_t i = count; i < voiceCount; ++i) {
    Voice& voice = voices[i];
    if (voice.set.kind == VoiceKind::kBell) continue;  // rings on until it has died away
    SetTarget(0.0f, voice.level, voice.target, voice.easeLeft, voice.easeStep);
  }
  // Never lowered here: going from four voices to two keeps four in the mix while the last two
  // fade, and Render drops them afterwards.
  voiceCount = std::max(voiceCount, count);
  for (auto [noise, level] : {std::pair{&brownLevel, mix.brown}, std::pair{&pinkLevel, mix.pink},
                              std::pair{&whiteLevel, mix.white}}) {
    SetTarget(static_cast<float>(level) * kFullScale, noise->level, noise->target, noise->easeLeft,
              noise->easeStep);
  }
}

// Adds the sine, scaled by level and ring, equally to both ears. The ring is read before it is
// advanced, so a strike's first frame has exactly the strength TakeBell gave it.
void VoiceBank::RenderBell(Voice& voice, const float* level, float* left, float* right,
                           size_t frames) {
  double decay = voice.ringDecay;
  double attack = voice.ringAttack;
  double p = voice.phase[0];
  const double s = voice.step[0];
  const wave_tables::Table table = voice.table[0];
  for (size_t k = 0; k < frames; ++k) {
    const auto ring = static_cast<float>(decay - attack);
    const float both = level[k] * ring * Oscillate(table, p, s);
    left[k] += both;
    right[k] += both;
    decay *= kBellDecayPerFrame;
    attack *= kBellAttackPerFrame;
  }
  voice.phase[0] = p;
  voice.ringDecay = decay;
  voice.ringAttack = attack;
  // Tested once per pass. Zeroing level and target makes Render skip the voice and lets it leave
  // the count, and a later strike then finds it silent.
  if (decay < kBellGone) {
    voice.ringDecay = voice.ringAttack = 0.0;
    voice.level = voice.target = 0.0f;
    voice.easeLeft = 0;
  }
}

// Left hears the noise delayed by half the swing, right advanced by it, around the line's
// centre: the delay between the ears is width x sin(beat phase).
void VoiceBank::RenderSpin(Voice& voice, const float* level, float* left, float* right,
                           size_t frames) {
  double p = voice.phase[0];
  const double s = voice.step[0];
  const wave_tables::Table table = voice.table[0];
  for (size_t k = 0; k < frames; ++k) {
    voice.delay.Push(SpinDraw(voice));
    if (voice.widthLeft > 0) {
      voice.width = --voice.widthLeft == 0 ? voice.widthTarget : voice.width + voice.widthStep;
    }
    // With a width of 22 frames and the sine at its peak, half is 11: left reads 11 frames behind
    // the centre and right 11 ahead, 22 apart.
    const double half = 0.5 * voice.width * static_cast<double>(Oscillate(table, p, s));
    left[k] += level[k] * voice.delay.Read(SpinDelay::kCentre + half);
    right[k] += level[k] * voice.delay.Read(SpinDelay::kCentre - half);
  }
  voice.phase[0] = p;
}

// Adds one voice to ears that already hold the noise bed. The level is eased here for every kind,
// before the kind's own loop uses it.
void VoiceBank::RenderVoice(Voice& voice, float* left, float* right, size_t frames) {
  float level[kPass];
  Levels(voice.level, voice.easeLeft, voice.easeStep, voice.target, level, frames);
  if (voice.set.kind == VoiceKind::kBell) {
    RenderBell(voice, level, left, right, frames);
    return;
  }
  if (voice.set.kind == VoiceKind::kSpin) {
    RenderSpin(voice, level, left, right, frames);
    return;
  }
  double p0 = voice.phase[0];
  double p1 = voice.phase[1];
  const double s0 = voice.step[0];
  const double s1 = voice.step[1];
  const wave_tables::Table t0 = voice.table[0];
  const wave_tables::Table t1 = voice.table[1];
  switch (voice.set.kind) {
    case VoiceKind::kBinaural:
      for (size_t k = 0; k < frames; ++k) {
        left[k] += level[k] * Oscillate(t0, p0, s0);
        right[k] += level[k] * Oscillate(t1, p1, s1);
      }
      break;
    case VoiceKind::kMonaural:
      for (size_t k = 0; k < frames; ++k) {
        // Halved so that two oscillators peaking together reach the voice's level and not twice
        // it.
        const float both = 0.5f * level[k] * (Oscillate(t0, p0, s0) + Oscillate(t1, p1, s1));
        left[k] += both;
        right[k] += both;
      }
      break;
    case VoiceKind::kIsochronic: {
      double g = voice.gatePhase;
      const double gs = voice.gateStep;
      const float* gate = GateTable();
      for (size_t k = 0; k < frames; ++k) {
        const float both = level[k] * Gate(gate, g, gs) * Oscillate(t0, p0, s0);
        left[k] += both;
        right[k] += both;
      }
      voice.gatePhase = g;
      break;
    }
    case VoiceKind::kTone:
      for (size_t k = 0; k < frames; ++k) {
        const float both = level[k] * Oscillate(t0, p0, s0);
        left[k] += both;
        right[k] += both;
      }
      break;
    case VoiceKind::kBell:
    case VoiceKind::kSpin:
      return;  // their own loops, below
  }
  voice.phase[0] = p0;
  // The isochronic and plain tone loops leave p1 alone, so the second phase goes back unchanged.
  voice.phase[1] = p1;
}

void VoiceBank::Render(BrownNoise& brown, int16_t* out, size_t frames) {
  float left[kPass];
  float right[kPass];
  float levels[3][kPass];
  while (frames > 0) {
    // A request of 600 frames runs as passes of 256, 256 and 88.
    const size_t n = std::min(frames, kPass);
    Levels(brownLevel.level, brownLevel.easeLeft, brownLevel.easeStep, brownLevel.target, levels[0],
           n);
    BrownNoise walk = brown;
    // Assigns where later steps add, which clears the last pass from the buffer. The brown walk
    // advances even at level zero, so its position depends only on the frames rendered.
    for (size_t k = 0; k < n; ++k) left[k] = walk.Next() * levels[0][k];
    brown = walk;
    // Unlike the brown walk, the pink and white source stands still while both levels are zero.
    const bool coloured = pinkLevel.level != 0.0f || pinkLevel.target != 0.0f ||
                          whiteLevel.level != 0.0f || whiteLevel.target != 0.0f;
    if (coloured) {
      Levels(pinkLevel.level, pinkLevel.easeLeft, pinkLevel.easeStep, pinkLevel.target, levels[1],
             n);
      Levels(whiteLevel.level, whiteLevel.easeLeft, whiteLevel.easeStep, whiteLevel.target,
             levels[2], n);
      ColourNoise source = colours;
      for (size_t k = 0; k < n; ++k) {
        float white = 0.0f;
        float pink = 0.0f;
        source.Next(white, pink);
        left[k] += pink * levels[1][k] + white * levels[2][k];
      }
      colours = source;
    }
    // The bed is mixed once and copied, so both ears hear identical noise; the voices are added
    // after this.
    std::copy_n(left, n, right);
    for (int32_t i = 0; i < voiceCount; ++i) {
      Voice& voice = voices[i];
      if (voice.level == 0.0f && voice.target == 0.0f) continue;
      RenderVoice(voice, left, right, n);
    }
    // A voice past the set's count that has eased out is gone.
    while (voiceCount > 0 && voices[voiceCount - 1].target == 0.0f &&
           voices[voiceCount - 1].easeLeft == 0) {
      // Only the end of the list is trimmed, since voices are known by position. A fading voice's
      // target is zero from the fade's first frame, so it is the ease count that shows it has
      // finished.
      --voiceCount;
    }
    // Saturated, never wrapped.
    for (size_t k = 0; k < n; ++k) {
      // The clamp has to come before the cast, because converting a float outside the 16-bit range
      // is undefined: 40000 becomes 32767.
      out[2 * k] = static_cast<int16_t>(std::clamp(left[k], -32768.0f, 32767.0f));
      out[2 * k + 1] = static_cast<int16_t>(std::clamp(right[k], -32768.0f, 32767.0f));
    }
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace pulsewell
