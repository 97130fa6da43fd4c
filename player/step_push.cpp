/*
 * Turns a preset and one step's values into device calls. MasterVolumeFor, EnvelopeOf and
 * PrepareVoices serve the setup before the first step; the push functions then run once per step
 * and keep no state between calls.
 */
#include "player/step_push.h"

#include <algorithm>

#include "audio/wave_tables.h"

namespace pulsewell {

// Expects 0 to 100, which keeps the result within 16 bits. The cast drops the fraction: 50 gives
// 32767.5, hence 32767.
uint16_t MasterVolumeFor(int32_t volumePercent) {
  const float scaled = static_cast<float>(volumePercent) * 0.01f * 65535.0f;
  return static_cast<uint16_t>(static_cast<uint32_t>(scaled));
}

platform::MixEnvelope EnvelopeOf(const Preset& preset) {
  if (preset.fadeInSeconds <= 0 && preset.fadeOutSeconds <= 0) return {};
  constexpr uint64_t kRate = 44100;
  // Negative seconds become 0 before the unsigned cast, which would otherwise wrap them to huge
  // frame counts.
  return platform::MixEnvelope{static_cast<uint64_t>(std::max(preset.fadeInSeconds, 0)) * kRate,
                               static_cast<uint64_t>(std::max(preset.fadeOutSeconds, 0)) * kRate,
                               static_cast<uint64_t>(std::max(preset.durationSeconds, 0)) * kRate};
}

void PrepareVoices(const Preset& preset) {
  if (preset.palettes == nullptr) return;
  for (int32_t i = 0; i < preset.segmentCount; ++i) {
    const SegmentPalette& palette = preset.palettes[i];
    wave_tables::Prepare(palette.wave);
    for (const VoiceDef& voice : palette.voices) wave_tables::Prepare(voice.wave);
  }
}

void PushTones(const StepValues& values, ToneGenerator& generator) {
  if (values.plain) {
    generator.SetParameters(values.leftHz, values.rightHz, values.toneLevel, values.noiseLevel);
  } else {
    // The mix already carries the segment's own voice and noise level, so nothing else is sent.
    generator.SetMix(values.mix);
  }
}

void PushVolumes(const StepValues& values, uint16_t masterVolume, ToneGenerator& generator,
                 CueBank& cues) {
  generator.SetMasterVolume(masterVolume);
  // Plain steps pass their cue mix too, since a palette may change that alone.
  cues.SetVolume(masterVolume, values.cueMix);
}

void StartCues(const StepValues& values, CueBank& cues) {
  for (int32_t i = 0; i < values.cueStartCount; ++i) {
    cues.StartCue(values.cueStarts[i].slot, values.cueStarts[i].loops);
  }
}

void PushStep(const StepValues& values, uint16_t masterVolume, ToneGenerator& generator,
              CueBank& cues) {
  // Volumes go first, so cues started below find this step's gain set.
  PushVolumes(values, masterVolume, generator, cues);
  PushTones(values, generator);
  StartCues(values, cues);
}

}  // namespace pulsewell
