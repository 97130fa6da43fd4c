// The examples of each beat kind sound as their comments say: two seconds of each, rendered
// past the fade-in, measured per ear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/preset_file.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/rendered_samples.h"

namespace pulsewell {
namespace {

using test::FullVolumeSettings;
using test::RenderSamples;
using test::ToneAmplitude;

// Two seconds from `atSeconds` of the example at volume 100.
std::vector<int16_t> RenderExample(const std::string& file, double atSeconds) {
  const PresetFileResult read =
      ReadPresetFile(std::string(PULSEWELL_EXAMPLES_DIR) + "/" + file, "/nonexistent/");
  EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors[0]);
  EXPECT_TRUE(read.warnings.empty()) << file << " should never reach full scale";
  if (read.preset == nullptr) return {};
  Preset preset;
  BuildUserPreset(preset, read.preset->def);
  return RenderSamples(preset, FullVolumeSettings(atSeconds, 2));
}

TEST(ExampleSound, MonauralSpeakerCalmPutsBothTonesInBothEars) {
  // At 10:00 the beat holds at 6 Hz: 203 and 197 Hz, each at half of 0.5.
  const std::vector<int16_t> out = RenderExample("speaker-calm.toml", 600);
  for (int ear : {0, 1}) {
    EXPECT_NEAR(ToneAmplitude(out, ear, 203), 0.25, 0.015) << ear;
    EXPECT_NEAR(ToneAmplitude(out, ear, 197), 0.25, 0.015) << ear;
  }
}

TEST(ExampleSound, IsochronicFocusPulsesItsCarrierAt14Hz) {
  const std::vector<int16_t> out = RenderExample("isochronic-focus.toml", 600);
  for (int ear : {0, 1}) {
    // Gating a 300 Hz carrier at 14 Hz puts sidebands 14 Hz either side of it, and the gate's
    // mean (open a quarter of the period, rising and falling an eighth each) leaves the
    // carrier itself at 0.375 of its level.
    const double carrier = ToneAmplitude(out, ear, 300);
    EXPECT_NEAR(carrier, 0.4 * 0.375, 0.01) << ear;
    EXPECT_GT(ToneAmplitude(out, ear, 314), 0.25 * carrier) << ear;
    EXPECT_GT(ToneAmplitude(out, ear, 286), 0.25 * carrier) << ear;
    EXPECT_LT(ToneAmplitude(out, ear, 307), 0.05 * carrier) << ear;
    // The triangle an octave below.
    EXPECT_NEAR(ToneAmplitude(out, ear, 150), 0.15 * 8 / (3.14159265 * 3.14159265), 0.01) << ear;
  }
}

TEST(ExampleSound, LayeredThetaBeatsAt5HzOnThreeBinauralPairs) {
  const std::vector<int16_t> out = RenderExample("layered-theta.toml", 300);
  const struct {
    double carrier;
    double level;
  } pairs[] = {{150, 0.3}, {220, 0.2}, {330, 0.15}};
  for (const auto& pair : pairs) {
    EXPECT_NEAR(ToneAmplitude(out, 0, pair.carrier + 2.5), pair.level, 0.01) << pair.carrier;
    EXPECT_NEAR(ToneAmplitude(out, 1, pair.carrier - 2.5), pair.level, 0.01) << pair.carrier;
    EXPECT_LT(ToneAmplitude(out, 0, pair.carrier - 2.5), 0.01) << pair.carrier;
    EXPECT_LT(ToneAmplitude(out, 1, pair.carrier + 2.5), 0.01) << pair.carrier;
  }
}

}  // namespace
}  // namespace pulsewell
