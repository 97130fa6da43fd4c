/*
 * Connects a preset index to the player's render loop: it builds a preset table from the current
 * shelf, copies the settings over and renders the chosen slot into the sink. The table lives for
 * this one call and is destroyed before returning, whether or not the render succeeded.
 */
#include "tools/render/session_renderer.h"

#include "presets/preset.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {

int64_t SessionFrames(int presetIndex) {
  // Widened before multiplying: at 44 100 frames a second a 32-bit count would overflow after
  // about 13.5 hours.
  return static_cast<int64_t>(RenderShelf().Record(presetIndex).durationSeconds) * kSampleRate;
}

bool RenderSession(const SessionSettings& settings, const FrameSink& sink, std::string& error) {
  // The whole table, as the player builds it, so the preset's cue names resolve as there.
  PresetTable presets;
  BuildPresetTable(presets, settings.sampleDirectory, &RenderShelf());
  // The index is not checked here, so it has to be a slot of the current shelf.
  const Preset* preset = presets.slots[settings.presetIndex];
  bool completed = false;
  if (preset == nullptr) {
    error = "out of memory";
  } else {
    RenderSettings render;
    render.volumePercent = settings.volumePercent;
    render.seed = settings.seed;
    render.firstFrame = settings.firstFrame;
    render.frameCount = settings.frameCount;
    render.reportWarning = settings.reportWarning;
    completed = pulsewell::RenderSession(*preset, render, sink, error);
  }
  DestroyPresetTable(presets);
  return completed;
}

}  // namespace pulsewell::render
