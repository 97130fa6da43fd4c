// The one render loop: plays a preset's timeline into a frame sink as fast as the sink takes
// it, with the player's own tone generator, timeline stepper, cue bank and wave mixer, driven
// synchronously on the calling thread. Each 500 ms step pushes its values, renders the tone
// frames, queues them on a wave device of their own at the master volume, and pulls the step's
// 22 050 frames of every open device from the manual mixer, so the result is what the player
// sends to its device, without its latency. The offline renderer and the tests render through
// it.
//
// One thread at a time; selects the manual mixer for the process while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "audio/tone_generator.h"
#include "presets/preset.h"

namespace pulsewell {

inline constexpr int32_t kRenderSampleRate = 44100;
inline constexpr size_t kFramesPerStep = ToneGenerator::kStepFrames;  // one 500 ms step

struct RenderSettings {
  int32_t volumePercent = 50;
  uint32_t seed = 0;  // of the noise
  // The part of the session to hand to the sink: from frame `firstFrame` (0 at step time 0),
  // `frameCount` frames, or to the end when negative. A part is frame for frame the same as
  // that part of the whole render: the frames before it are stepped without being mixed.
  int64_t firstFrame = 0;
  int64_t frameCount = -1;
  // Told, before the first frame, about a cue sample the render leaves out and why.
  std::function<void(const std::string& warning)> reportWarning;
};

// Exactly durationSeconds x 44 100 (0 for a preset of no length).
int64_t SessionFrames(const Preset& preset);

// Receives the interleaved stereo frames, one step's at a time (less at the edges of a part);
// returns false to stop.
using FrameSink = std::function<bool(const int16_t* frames, size_t count)>;

// Renders `preset`'s session, or the part the settings ask for, into `sink`. False with `error` set
// when the mixer cannot be opened or the mixer held frames back; false with `error` left alone when
// the sink stopped the render (the sink's owner knows why).
bool RenderSession(const Preset& preset, const RenderSettings& settings, const FrameSink& sink,
                   std::string& error);

}  // namespace pulsewell
