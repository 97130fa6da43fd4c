// A preset's render as one block of interleaved stereo samples, for the tests that measure
// what a timeline sounds like. Header-only, so that only the tests that render link the player.
// The test's own thread, one render at a time (a render selects the manual mixer).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/session_render.h"
#include "presets/preset.h"

namespace pulsewell::test {

// Full volume and noise seed 1: `seconds` of the session from `atSeconds`, or all of it from
// there when `seconds` is negative.
inline RenderSettings FullVolumeSettings(double atSeconds = 0, double seconds = -1) {
  RenderSettings settings;
  settings.volumePercent = 100;
  settings.seed = 1;
  settings.firstFrame = static_cast<int64_t>(atSeconds * kRenderSampleRate);
  settings.frameCount = seconds < 0 ? -1 : static_cast<int64_t>(seconds * kRenderSampleRate);
  return settings;
}

// What the render of `preset` as `settings` ask hands its sink; a failed render fails the
// calling test.
inline std::vector<int16_t> RenderSamples(const Preset& preset, const RenderSettings& settings) {
  std::vector<int16_t> out;
  std::string error;
  EXPECT_TRUE(RenderSession(
      preset, settings,
      [&out](const int16_t* frames, size_t count) {
        out.insert(out.end(), frames, frames + 2 * count);
        return true;
      },
      error))
      << error;
  return out;
}

}  // namespace pulsewell::test
