// The one tone and noise synthesizer with its output stream: two sine-table oscillators (one
// per ear), the brown-noise bed, and the ring of ten 8192-byte buffers that the audio thread
// renders and queues on one wave output device.
//
// Threads: SetParameters runs on the sequencer thread (and the user-interface thread on a
// preset change); SetMasterVolume on the sequencer thread; Start/Stop on either; the sample
// functions, RenderFrames and RunOutput on the audio thread (or the offline renderer's thread);
// OnWaveOutDone on the wave layer's notification thread; LeftFrequency/RightFrequency from any
// thread (the main window's paint). Each parameter set is published as one unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/brown_noise.h"
#include "platform/wave/wave.h"

namespace pulsewell {

class ToneGenerator {
 public:
  ToneGenerator();
  ToneGenerator(const ToneGenerator&) = delete;
  ToneGenerator& operator=(const ToneGenerator&) = delete;

  // Oscillators (left ear first in each frame).
  void SetParameters(double leftHz, double rightHz, double toneLevel, double noiseLevel);
  int32_t NextLeftSample();
  int32_t NextRightSample();
  double LeftFrequency() const;   // as last handed in, read whole
  double RightFrequency() const;

  // Stream.
  void Start();
  void Stop();
  bool IsRunning() const;
  void SetMasterVolume(uint16_t volume);
  uint16_t MasterVolume() const;

  // Mixes `frames` stereo frames (tones + noise, 16-bit wrap as the device did) into `out`,
  // without looking at the running flag: the per-frame work of the audio thread, shared with
  // the offline renderer.
  void RenderFrames(int16_t* out, size_t frames);

  // The audio thread's body: seeds the noise, opens the device (exits the process with code 1
  // when it cannot), then renders and queues buffers while running. Returns once quit has been
  // requested (platform::RequestQuit), after resetting and closing its device.
  void RunOutput();

  static void OnWaveOutDone(platform::HWAVEOUT device, uint32_t message, uintptr_t instance,
                            uintptr_t param1, uintptr_t param2);

  BrownNoise noise;

  // (private state: see tone_generator.cpp)
};

// Thread body for the audio thread; `argument` is the ToneGenerator.
uint32_t AudioThreadProc(void* argument);

}  // namespace pulsewell
