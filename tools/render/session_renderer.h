// Plays one preset into a frame sink as fast as the sink takes it: the player's own tone
// generator, sequencer step, cue bank and wave mixer, driven synchronously on the calling
// thread. Each 500 ms step renders the tone frames, queues them on a wave device of their own
// at the master volume, and pulls the step's 22 050 frames of every open device from the
// manual mixer, so the result is what the player sends to its device, without its latency.
//
// Main thread only; selects the manual mixer for the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pulsewell::render {

inline constexpr int32_t kSampleRate = 44100;
inline constexpr size_t kFramesPerStep = 22050;  // one 500 ms step

struct SessionSettings {
  int presetIndex = 0;
  int32_t volumePercent = 50;
  uint32_t seed = 0;
  std::string sampleDirectory;  // where the cue samples lie, with its closing separator
  // Told, before the first frame, about a cue sample the render leaves out and why.
  std::function<void(const std::string& warning)> reportWarning;
};

// Exactly durationSeconds x 44 100.
int64_t SessionFrames(int presetIndex);

// Receives each step's interleaved stereo frames; returns false to stop the render.
using FrameSink = std::function<bool(const int16_t* frames, size_t count)>;

// Renders the whole session into `sink`. False with `error` set when the mixer cannot be
// opened, a streamed cue stopped early (its file became unreadable or undecodable), or the
// sink stopped the render (then `error` is left to the sink's owner).
bool RenderSession(const SessionSettings& settings, const FrameSink& sink, std::string& error);

}  // namespace pulsewell::render
