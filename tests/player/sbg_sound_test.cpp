// Small sequence files of our own, one per feature of the format, read as the player reads
// them and rendered by the render loop: each sounds as the format's documentation says (the
// frequencies per ear, the fades' timing, the slide's path), and its conversion to a preset
// file renders the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "base/wav_header.h"
#include "player/session_render.h"
#include "presets/preset_file.h"
#include "presets/preset_file_writer.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/rendered_samples.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell {
namespace {

using test::EstimateFrequency;
using test::FullVolumeSettings;
using test::RenderSamples;
using test::ToneAmplitude;

class SbgSound : public ::testing::Test {
 protected:
  // Reads `text` as the sequence file `name` in the test's folder.
  PresetFileResult Read(const std::string& name, const std::string& text) {
    const std::string path = (folder.Path() / name).string();
    std::ofstream(path) << text;
    return ReadPresetFile(path, "/nonexistent/");
  }

  // `seconds` of the preset from `atSeconds`, at volume 100.
  static std::vector<int16_t> Render(const UserPreset& user, double atSeconds, double seconds) {
    Preset preset;
    BuildUserPreset(preset, user.def);
    return RenderSamples(preset, FullVolumeSettings(atSeconds, seconds));
  }

  // Reads `text`, expecting no error.
  std::unique_ptr<UserPreset> Good(const std::string& text, const std::string& name = "s.sbg") {
    PresetFileResult read = Read(name, text);
    EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors[0]);
    return std::move(read.preset);
  }

  // A mono 16-bit WAV in the test's folder: `seconds` of a sine at `hz`, at `level`.
  void WriteBed(const std::string& name, double hz, double level, double seconds) {
    const auto frames = static_cast<uint32_t>(seconds * 44100);
    uint8_t header[kWavHeaderBytes];
    WriteWavHeader(header, 1, 44100, frames * 2);
    std::ofstream out(folder.Path() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (uint32_t i = 0; i < frames; ++i) {
      const auto sample = static_cast<int16_t>(
          std::lround(level * 32767 * std::sin(2 * std::numbers::pi * hz * i / 44100)));
      const char bytes[2] = {static_cast<char>(sample & 0xFF), static_cast<char>(sample >> 8)};
      out.write(bytes, 2);
    }
  }

  test::TemporaryDirectory folder{"pulsewell-sbg"};
};

TEST_F(SbgSound, EachToneFormSoundsInTheEarsItNames) {
  const auto user = Good(
      "-SE\n"
      "a: 200+10/50 300-20/20 450/10\n"
      "NOW a\n"
      "+0:02:00 off\n");
  ASSERT_NE(user, nullptr);
  const std::vector<int16_t> out = Render(*user, 60, 2);  // steady, past the 30 s fade in
  // C+B: the left ear the higher; C-B: the right; C/A: both ears alike.
  EXPECT_NEAR(ToneAmplitude(out, 0, 205), 0.5, 0.02);
  EXPECT_NEAR(ToneAmplitude(out, 1, 195), 0.5, 0.02);
  EXPECT_NEAR(ToneAmplitude(out, 0, 290), 0.2, 0.02);
  EXPECT_NEAR(ToneAmplitude(out, 1, 310), 0.2, 0.02);
  EXPECT_LT(ToneAmplitude(out, 0, 310), 0.01);
  EXPECT_NEAR(ToneAmplitude(out, 0, 450), 0.1, 0.01);
  EXPECT_NEAR(ToneAmplitude(out, 1, 450), 0.1, 0.01);
}

TEST_F(SbgSound, AnIsochronicTonePulsesItsCarrierInBothEars) {
  const auto user = Good("a: 300@10/40\nNOW a\n+0:02:00 off\n");
  ASSERT_NE(user, nullptr);
  const std::vector<int16_t> out = Render(*user, 60, 2);
  for (int ear : {0, 1}) {
    const double carrier = ToneAmplitude(out, ear, 300);
    EXPECT_GT(carrier, 0.05) << ear;
    EXPECT_GT(ToneAmplitude(out, ear, 310), 0.25 * carrier) << ear;  // the 10 Hz gate's sidebands
    EXPECT_GT(ToneAmplitude(out, ear, 290), 0.25 * carrier) << ear;
  }
}

TEST_F(SbgSound, FadesTakeTheFadeTimeAroundEachChange) {
  // -F 20 s: in over the first 10 s, out over the last 10 s before the end at 1:00.
  const auto user = Good("-F 20000\na: 300+10/60\nNOW a\n+0:01:00 off\n");
  ASSERT_NE(user, nullptr);
  const struct {
    double at;
    double level;
  } points[] = {{0.0, 0.0}, {4.5, 0.27}, {20, 0.6}, {49, 0.6}, {54.5, 0.33}, {59.5, 0.03}};
  for (const auto& point : points) {
    const std::vector<int16_t> out = Render(*user, point.at, 0.5);
    EXPECT_NEAR(ToneAmplitude(out, 0, 305), point.level, 0.035) << point.at;
  }
}

TEST_F(SbgSound, ASlideMovesCarrierAndBeatFromOneToneSetToTheNext) {
  // "->" makes the rest of the first period, from the end of its 30 s fade in to 1:00, the
  // slide from 200+4 to 300+10.
  const auto user = Good(
      "a: 200+4/50\n"
      "b: 300+10/50\n"
      "NOW == a ->\n"
      "+0:01:00 == b\n"
      "+0:02:00 off\n");
  ASSERT_NE(user, nullptr);
  const struct {
    double at;
    double left;
    double right;
  } points[] = {{30, 202, 198}, {45, 253.5, 246.5}, {60, 305, 295}, {80, 305, 295}};
  for (const auto& point : points) {
    const std::vector<int16_t> out = Render(*user, point.at, 0.5);
    EXPECT_NEAR(EstimateFrequency(out, 0, 150, 400), point.left, 1.0) << point.at;
    EXPECT_NEAR(EstimateFrequency(out, 1, 150, 400), point.right, 1.0) << point.at;
  }
}

TEST_F(SbgSound, NoiseColoursAndBlocksBecomeTheTimelinesLevels) {
  const auto user = Good(
      "## Noise beds\n"
      "## Three colours in turn.\n"
      "p: pink/40\n"
      "w: white/30 brown/20\n"
      "both: {\n"
      "  +0:00 p\n"
      "  +0:05 w\n"
      "}\n"
      "NOW both\n"
      "+0:10 both\n"
      "+0:20 off\n",
      "beds.sbg");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->name, "Noise beds");
  EXPECT_EQ(user->description, L"Three colours in turn.");
  EXPECT_EQ(user->def.durationSeconds, 20 * 60);
  // Well inside the second period (5:00 to 10:00): white and brown, no pink.
  const PresetRecord& record = user->def;
  int32_t start = 0;
  for (int32_t s = 0; s < record.segmentCount; ++s) {
    const int32_t end = start + record.segments[s].durationSeconds;
    if (start <= 7 * 60 && 7 * 60 < end) {
      ASSERT_NE(record.palettes, nullptr);
      EXPECT_DOUBLE_EQ(record.palettes[s].whiteStart, 0.3);
      EXPECT_DOUBLE_EQ(record.palettes[s].pinkStart, 0.0);
      EXPECT_DOUBLE_EQ(record.segments[s].noiseLevelStart, 0.2);
    }
    start = end;
  }
  EXPECT_EQ(start, 20 * 60);
}

TEST_F(SbgSound, ABellRingsAtTheStartOfEachPeriodItIsIn) {
  const auto user = Good("a: 200+4/20 bell+800/30\nNOW a\n+0:01:00 a\n+0:02:00 off\n");
  ASSERT_NE(user, nullptr);
  EXPECT_GT(ToneAmplitude(Render(*user, 60.0, 0.25), 0, 800), 0.05);  // struck at 1:00
  EXPECT_LT(ToneAmplitude(Render(*user, 58.5, 0.5), 0, 800), 0.005);  // the first has died away
}

TEST_F(SbgSound, ASpinPutsItsNoiseInBothEarsAtDifferentDelays) {
  const auto user = Good("a: spin:500+2/40\nNOW a\n+0:02:00 off\n");
  ASSERT_NE(user, nullptr);
  const std::vector<int16_t> out = Render(*user, 60, 0.5);
  EXPECT_GT(test::ChannelRms(out, 0), 0.02);
  EXPECT_GT(test::ChannelRms(out, 1), 0.02);
  size_t differ = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2) differ += out[i] != out[i + 1];
  EXPECT_GT(differ, out.size() / 4) << "the ears hear the same noise";
}

TEST_F(SbgSound, TheBackgroundPlaysAtItsMixLevelAndFadesInWithTheFirstToneSet) {
  WriteBed("bed.wav", 1000, 0.5, 3.0);
  const auto user = Good("-m bed.wav\na: mix/40 200+4/10\nNOW a\n+0:02:00 off\n");
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->cues.size(), 1u);
  EXPECT_EQ(user->cues[0].loopCount, -1);  // looped for the whole session
  EXPECT_NEAR(ToneAmplitude(Render(*user, 60, 1), 0, 1000), 0.5 * 0.4, 0.01);
  // Half way through the first 30 s the level is half way up (in half-second steps).
  EXPECT_NEAR(ToneAmplitude(Render(*user, 15, 0.5), 0, 1000), 0.5 * 0.2, 0.01);
}

TEST_F(SbgSound, TheConversionToAPresetFileRendersTheSameBytes) {
  const auto user = Good(
      "-F 4000\n"
      "a: pink/20 200+6/40 square:320@12/10\n"
      "b: pink/10 210-8/40 triangle:500/10\n"
      "NOW a\n"
      "+0:00:06 == b\n"
      "+0:00:10 off\n");
  ASSERT_NE(user, nullptr);
  std::vector<std::string> cueNames;
  const PresetFileText file = WritePresetText(user->name, user->def, cueNames.data());
  const PresetFileResult again = ParsePresetText(file.text, "again.toml");
  ASSERT_TRUE(again.errors.empty()) << again.errors[0];
  const std::vector<int16_t> imported = Render(*user, 0, 10);
  const std::vector<int16_t> exported = Render(*again.preset, 0, 10);
  ASSERT_EQ(imported.size(), 10u * kRenderSampleRate * 2);
  EXPECT_TRUE(imported == exported);
}

}  // namespace
}  // namespace pulsewell
