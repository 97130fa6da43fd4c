/*
 * Checks the audio measurements and the WAV reader on input whose right answers are known by
 * construction. Sines of chosen frequency and amplitude are mixed with noise, and the measured
 * values are compared with those amplitudes or with levels worked out from them. The reader gets a
 * small file written byte by byte, first valid, then with another sample depth, and finally after
 * it has been deleted.
 */
#include "tests/support/audio_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>

#include "tests/support/wav_file.h"

namespace pulsewell::test {
namespace {

// Left: a tone at leftHz plus a weaker one at 3.1 x leftHz; right: rightHz; both over noise.
std::vector<int16_t> TwoEars(double leftHz, double rightHz, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kTestRate);
  std::vector<int16_t> out(frames * 2);
  // A fixed seed gives the same noise on each run, so the tolerances below cannot fail by chance.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kTestRate;
    // The parts add up to at most 0.55, which leaves the 16-bit conversion clear of overflow.
    const double left = 0.4 * std::sin(2 * std::numbers::pi * leftHz * t) +
                        0.1 * std::sin(2 * std::numbers::pi * 3.1 * leftHz * t) + noise(random);
    const double right = 0.3 * std::sin(2 * std::numbers::pi * rightHz * t + 1.0) + noise(random);
    out[2 * i] = static_cast<int16_t>(std::lround(left * 32767));
    out[2 * i + 1] = static_cast<int16_t>(std::lround(right * 32767));
  }
  return out;
}

TEST(AudioAnalysis, FrequencyLevelAndBandOfEachEar) {
  struct Case {
    double left, right, seconds;
  } cases[] = {
      {206.0, 194.0, 3.0}, {441.37, 299.81, 2.0}, {62.25, 57.75, 4.0}, {8000.4, 25.1, 1.0}};
  // In the last case the weaker left tone, at 24801.24 Hz, lies above half the sample rate and
  // folds down to 19298.76 Hz. It stays weaker than the main tone, so the peak is still the
  // expected one.
  for (const Case& c : cases) {
    const std::vector<int16_t> audio = TwoEars(c.left, c.right, c.seconds);
    EXPECT_NEAR(EstimateFrequency(audio, 0), c.left, 0.01) << c.left;
    EXPECT_NEAR(EstimateFrequency(audio, 1), c.right, 0.01) << c.right;
    EXPECT_NEAR(ToneAmplitude(audio, 0, c.left), 0.4, 0.005) << c.left;
    EXPECT_NEAR(ToneAmplitude(audio, 1, c.right), 0.3, 0.005) << c.right;
    // The left tone must not show up in the right ear. The closest pair is 4.5 Hz apart over 4 s,
    // where the window's main lobe reaches only 0.5 Hz either side.
    EXPECT_LT(ToneAmplitude(audio, 1, c.left), 0.005) << c.left;
  }
  const std::vector<int16_t> audio = TwoEars(440.0, 300.0, 2.0);
  // Uniform noise between -a and a has an RMS of a / sqrt(3), here about 0.029.
  const double noiseRms = 0.05 / std::sqrt(3.0);
  // Powers of unrelated signals add: 0.045 for the sine and about 0.0008 for the noise give an RMS
  // near 0.214.
  EXPECT_NEAR(ChannelRms(audio, 1), std::sqrt(0.3 * 0.3 / 2 + noiseRms * noiseRms), 0.002);
  EXPECT_NEAR(BandRms(audio, 0, 400.0, 480.0), 0.4 / std::sqrt(2.0), 0.01);
  // The weaker tone lies at 3.1 x 440 = 1364 Hz, inside this band.
  EXPECT_NEAR(BandRms(audio, 0, 1300.0, 1400.0), 0.1 / std::sqrt(2.0), 0.01);
  // The noise power spreads evenly up to 22050 Hz, so a band of 1000 Hz holds about 4.5% of it, an
  // RMS near 0.006.
  EXPECT_NEAR(BandRms(audio, 0, 5000.0, 6000.0), noiseRms * std::sqrt(1000.0 / 22050.0), 0.002);
  EXPECT_EQ(EstimateFrequency(std::vector<int16_t>(8820, 0), 0), 0.0);
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

TEST(WavFile, ReadsChunksInAnyOrderAndRefusesWhatIsNotSixteenBitPcm) {
  // The process id keeps test processes running side by side off each other's file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("pulsewell-support-" + std::to_string(getpid()) + ".wav"))
                               .string();
  // The LIST chunk declares 3 bytes but occupies 4, as RIFF chunks are padded to an even length; a
  // reader that skipped just 3 would lose the chunk after it.
  std::vector<unsigned char> file = {
      'R', 'I', 'F',  'F',  0,  0, 0,    0,    'W',  'A',  'V',  'E', 'L',  'I',
      'S', 'T', 3,    0,    0,  0, 'a',  'b',  'c',  0,  // padded
      'f', 'm', 't',  ' ',  16, 0, 0,    0,    1,    0,    2,    0,   0x44, 0xAC,
      0,   0,   0x10, 0xB1, 2,  0, 4,    0,    16,   0,    'd',  'a', 't',  'a',
      8,   0,   0,    0,    1,  0, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F};
  WriteBytes(path, file);
  WavAudio audio;
  std::string error;
  ASSERT_TRUE(ReadWav16(path, &audio, &error)) << error;
  EXPECT_EQ(audio.rate, 44100u);
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.samples, (std::vector<int16_t>{1, -1, -32768, 32767}));

  // Nothing else changes, so the refusal must come from the sample depth.
  file[46] = 8;  // bits per sample
  WriteBytes(path, file);
  EXPECT_FALSE(ReadWav16(path, &audio, &error));
  EXPECT_NE(error.find("16-bit PCM"), std::string::npos);
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadWav16(path, &audio, &error));
}

}  // namespace
}  // namespace pulsewell::test
