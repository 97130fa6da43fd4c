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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "audio/brown_noise.h"
#include "platform/wave/wave.h"

namespace pulsewell {

class ToneGenerator {
 public:
  ToneGenerator();
  ToneGenerator(const ToneGenerator&) = delete;
  ToneGenerator& operator=(const ToneGenerator&) = delete;
  // Releases the buffer ring; only once RunOutput has returned (the device is closed).
  ~ToneGenerator();

  // Oscillators (left ear first in each frame).
  void SetParameters(double leftHz, double rightHz, double toneLevel, double noiseLevel);
  int32_t NextLeftSample();
  int32_t NextRightSample();
  double LeftFrequency() const;  // as last handed in, read whole
  double RightFrequency() const;
  // LeftFrequency() - RightFrequency() from one parameter set, never from two different calls.
  double BeatFrequency() const;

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

 private:
  static constexpr int32_t kTableSize = 1024;
  static constexpr int32_t kBufferCount = 10;
  static constexpr uint32_t kBufferBytes = 8192;
  static constexpr size_t kFramesPerBuffer = kBufferBytes / 4;
  static constexpr uint32_t kVolumeChanged = 0x10000;  // beside the 16-bit volume in one word

  // Audio thread only: the parameter set in force and the oscillators. The mix loop works on a
  // local copy, so that this state stays in registers from frame to frame.
  struct AudioState {
    uint32_t seenSequence = 0;  // parameterSequence of the set in force
    double leftFrequency = 0.0;
    double rightFrequency = 0.0;
    int32_t toneAmplitude = 0;
    int32_t noiseAmplitude = 0;
    double leftPhase = 0.0;  // table positions, in [0, 1024) between samples
    double rightPhase = 0.0;
    double leftStep = 0.0;  // table positions per sample
    double rightStep = 0.0;
  };

  // Picks up the parameter set last published by SetParameters, if a whole new one is there.
  void TakeParameters(AudioState& state);
  // The rare half of TakeParameters, by value so that the mix loop's copy never leaves registers.
  AudioState WithPublishedParameters(AudioState state);
  void MixFrame(AudioState& state, BrownNoise& source, int16_t* frame) const;
  // Mixes up to `frames` frames; with kFollowRunning it stops before the first frame at which
  // `running` is clear. Returns the frames written.
  template <bool kFollowRunning>
  size_t MixFrames(int16_t* out, size_t frames);

  platform::WAVEHDR* Header(int32_t index) const;
  bool FillBuffer();
  void QueueBuffer();
  void ApplyMasterVolume();
  bool WaitForFreeBuffer();
  void CloseDevice();

  // Published by SetParameters (writers serialised by parameterWriteLock) as a seqlock: an odd
  // parameterSequence means a write is under way.
  mutable std::mutex parameterWriteLock;
  std::atomic<uint32_t> parameterSequence{0};
  std::atomic<double> leftFrequency{0.0};
  std::atomic<double> rightFrequency{0.0};
  std::atomic<int16_t> toneAmplitude{0};
  std::atomic<int16_t> noiseAmplitude{0};

  std::atomic<int32_t> running{0};

  AudioState audio;
  int16_t sineTable[kTableSize];
  // sineTable scaled by the tone amplitude in force (sample x amplitude / 32767, truncated), so
  // the mix reads each ear's tone part from one table.
  int16_t toneTable[kTableSize] = {};

  // Stream.
  platform::HWAVEOUT device = nullptr;
  platform::WAVEFORMATEX format;
  char* buffers = nullptr;  // ten headers, then ten data areas
  std::atomic<int32_t> freeBuffers{kBufferCount};
  int32_t nextBuffer = 0;
  // The master volume (low 16 bits) and whether the device must still be given it.
  std::atomic<uint32_t> masterVolume{kVolumeChanged};
};

// Thread body for the audio thread; `argument` is the ToneGenerator.
uint32_t AudioThreadProc(void* argument);

}  // namespace pulsewell
