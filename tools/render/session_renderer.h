// Renders one of this run's presets (RenderShelf) through the player's render loop
// (player/session_render.h): the CLI's side of a render, which picks the preset by index and
// where its samples lie.
//
// Main thread only; selects the manual mixer for the process while it renders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "player/session_render.h"

namespace pulsewell::render {

inline constexpr int32_t kSampleRate = kRenderSampleRate;

struct SessionSettings {
  int presetIndex = 0;
  int32_t volumePercent = 50;
  uint32_t seed = 0;
  int64_t firstFrame = 0;       // the part to render, as RenderSettings has it
  int64_t frameCount = -1;      // to the end
  std::string sampleDirectory;  // where the cue samples lie, with its closing separator
  // Told, before the first frame, about a cue sample the render leaves out and why.
  std::function<void(const std::string& warning)> reportWarning;
};

// Exactly durationSeconds x 44 100.
int64_t SessionFrames(int presetIndex);

// Renders the whole session into `sink`. False with `error` set when the mixer cannot be
// opened, a streamed cue stopped early (its file became unreadable or undecodable), or the
// sink stopped the render (then `error` is left to the sink's owner).
bool RenderSession(const SessionSettings& settings, const FrameSink& sink, std::string& error);

}  // namespace pulsewell::render
