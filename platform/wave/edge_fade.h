// Fades at the edges of each device's sound: where it starts from silence it rises over a
// few milliseconds of raised cosine, and where it is cut (pause, reset, close, volume set to
// 0, or its queue running dry) it falls over as long, instead of jumping. The fades act on
// the mixer's output only, after the device's own samples, and not at all in a manual mixer
// chosen without them (the offline renderer's bytes stay what the devices were given).
//
// Threads: every function runs with the layer's lock held, on whichever thread holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wave/wave_layer.h"

namespace pulsewell::platform::wave_detail {

// The fade's gain at step 0..kFadeFrames, in 1/65536 (0 silent, 65536 unity).
int32_t FadeGain(uint32_t step);

// Cuts a device that stops contributing at once (pause, reset, close): its next frames,
// as many as its fade has risen, continue as a falling tail mixed into the output that
// follows. The frames are kept for the device, so a restart plays them again from the
// point of the pause. The device's fade restarts from silence.
void CutDevice(Layer& layer, WaveOutDevice& device);

// The volume change of a device: a fall to 0 fades out at the old volume; a step between
// two other volumes moves over one fade's length, as a jump of 5 % would itself be heard
// as a tick (up to 1.7 times the steepest step of the tones, measured).
void ChangeVolume(Layer& layer, WaveOutDevice& device, uint32_t volume);
// The device's volume `step` frames into its ramp from rampFrom (its volume from the end).
uint32_t RampedVolume(const WaveOutDevice& device, uint32_t step);

// Per-frame gains (1/65536, each ear) for the next `frames` frames of a device, advancing
// its fade; `remaining` is the frames left before it runs dry, or SIZE_MAX when more may
// follow. False when every frame plays at the plain volume (no gains written).
bool EdgeGains(Layer& layer, WaveOutDevice& device, size_t frames, size_t remaining);

// Adds the pending tails to `sum` (interleaved stereo) for the next `frames` frames.
void MixTails(Layer& layer, int32_t* sum, size_t frames);

}  // namespace pulsewell::platform::wave_detail
