// The software mixer behind every wave output device, and its sink.
//
// The sink is chosen once, before the first device opens, from PULSEWELL_AUDIO:
//   pulse        the desktop's sound server through libpulse, on its default sink
//   pulse:SINK   the same, on the server's sink named SINK
//   sdl          the speakers through one SDL audio device, real time
//   (unset)      pulse where a sound server answers, else sdl
//   null         real time, silent
//   file:PATH    real time, recording what would be heard into a WAV file
// or by hand with UseManualMixer(): no thread of the mixer's own; the caller pulls frames with
// PullMixer() as fast as it likes (tests and the offline renderer). Past the default's choice
// the layer never falls back to another sink on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wave/wave.h"

namespace pulsewell::platform {

inline constexpr uint32_t kMixerRate = 44100;
inline constexpr uint32_t kMixerChannels = 2;

// Whether the mixer fades each device's sound in where it starts from silence and out where
// it is cut (about 5 ms). The real-time sinks always do; a manual mixer does when asked, and
// otherwise hands on exactly what the devices were given (the offline renderer).
enum class EdgeFades { kOff, kOn };

// Selects the manual mixer for this process (must precede the first waveOutOpen, or follow a
// ShutdownWaveOutput()).
void UseManualMixer(EdgeFades fades = EdgeFades::kOff);

// Manual mixer only: mixes `frames` stereo frames of every open device into `out`
// (interleaved left/right). Completion callbacks of buffers that finish during the pull run on
// the calling thread, outside the mixer's lock, before the pull goes on, so a buffer queued
// again by its callback continues without a gap. Returns the frames written (always `frames`;
// silence where no device plays), or 0 without writing when the manual mixer is not selected.
size_t PullMixer(int16_t* out, size_t frames);

// A gain over the whole mix, every open device's sound together, that follows the frames of
// one device: frame n of the sound that device plays (counted from the first frame of its
// first buffer, or of the buffer after its latest waveOutBreak) gets a raised-cosine rise over
// the first fadeInFrames, a fall over the fadeOutFrames before lengthFrames, and silence from
// lengthFrames on. Where that device has no frame to play (paused, run dry), the gain holds.
// All zero: no envelope, the mix as it is.
struct MixEnvelope {
  uint64_t fadeInFrames = 0;
  uint64_t fadeOutFrames = 0;
  uint64_t lengthFrames = 0;
};

// Gives `device` the envelope its next sound follows (the one after a waveOutBreak, or its
// first): the envelope takes effect at that sound's first frame, for the whole mix. One device
// leads the envelope at a time; the latest to be given one. Any thread.
void SetMixEnvelope(HWAVEOUT device, const MixEnvelope& envelope);

// The envelope's gain at frame n (0 to 1).
double MixEnvelopeGain(const MixEnvelope& envelope, uint64_t frame);

// Closes the sink and stops the layer's threads. Devices still open are reset and closed.
// Afterwards the next waveOutOpen chooses the sink again.
void ShutdownWaveOutput();

// Why the sink last failed to start ("" when it did not fail).
std::string LastWaveOutputError();

}  // namespace pulsewell::platform
