#include "player/step_push.h"

namespace pulsewell {

uint16_t MasterVolumeFor(int32_t volumePercent) {
  const float scaled = static_cast<float>(volumePercent) * 0.01f * 65535.0f;
  return static_cast<uint16_t>(static_cast<uint32_t>(scaled));
}

void PushStep(const StepValues& values, uint16_t masterVolume, ToneGenerator& generator,
              CueBank& cues) {
  generator.SetMasterVolume(masterVolume);
  cues.SetVolume(masterVolume);
  if (values.plain) {
    generator.SetParameters(values.leftHz, values.rightHz, values.toneLevel, values.noiseLevel);
  } else {
    generator.SetMix(values.mix);
  }
  for (int32_t i = 0; i < values.cueStartCount; ++i) {
    cues.StartCue(values.cueStarts[i].slot, values.cueStarts[i].loops);
  }
}

}  // namespace pulsewell
