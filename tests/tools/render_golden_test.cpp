// The built-ins' sound pinned to the bit: the md5 of the first 60 s of each one's render at
// seed 1 (the PCM of `pulsewell-render N --seed 1`, little-endian 16-bit stereo). A change of
// one sample by one step fails here. When a change of the sound is meant, the failure prints
// the new digest for the table.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>

#include "presets/preset_catalogue.h"
#include "tests/support/sample_directory.h"
#include "tools/render/md5.h"
#include "tools/render/session_renderer.h"

namespace pulsewell::render {
namespace {

static_assert(std::endian::native == std::endian::little, "the digests are of little-endian PCM");

constexpr int64_t kGoldenFrames = 60 * kSampleRate;

// Index = preset. Each is also the md5 of the first 10 584 000 bytes after the 44-byte header
// of `pulsewell-render N --seed 1 -o N.wav`.
constexpr const char* kFirstMinuteMd5[kPresetCount] = {
    "b292f26943b1aea11948815d9b25015f",  // 0 Accelerated Learning
    "43e7e19a65cc930787fd8c81ecdc2237",  // 1 Intense Learning
    "3cbec98740e38bfd6ad46b5c566e9f39",  // 2 Gentle Focus
    "81aee6d4a54b34f33099aaf260867719",  // 3 Intense Focus
    "3b264bb18b3c746949a01f635204cb98",  // 4 Enhanced Creativity
    "1dca2671b961887924fa359347da2f1f",  // 5 Light Meditation (a cue at 10 s)
    "9114c101a84f4840cd4966ec2a1f886f",  // 6 Deep Meditation (cues at 10 s, 26:40)
    "d4ffe2ad834a4a76bb60b7d9322185ba",  // 7 Power Sleep (10m)
    "3d326bdec21605a99657102e46124d6c",  // 8 Power Sleep (30m)
};

std::string Hex(const Md5::Digest& digest) {
  std::string text;
  for (const uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::string FirstMinuteMd5(int preset) {
  SessionSettings settings;
  settings.presetIndex = preset;
  settings.seed = 1;
  settings.frameCount = kGoldenFrames;
  settings.sampleDirectory = test::SampleDirectory();
  settings.reportWarning = [](const std::string& warning) { ADD_FAILURE() << warning; };
  Md5 md5;
  int64_t frames = 0;
  std::string error;
  EXPECT_TRUE(RenderSession(
      settings,
      [&](const int16_t* block, size_t count) {
        md5.Update(block, count * 2 * sizeof(int16_t));
        frames += static_cast<int64_t>(count);
        return true;
      },
      error))
      << error;
  EXPECT_EQ(frames, kGoldenFrames);
  return Hex(md5.Finish());
}

TEST(RenderGolden, TheFirstMinuteOfEachBuiltInKeepsItsBytes) {
  for (int preset = 0; preset < kPresetCount; ++preset) {
    EXPECT_EQ(FirstMinuteMd5(preset), kFirstMinuteMd5[preset]) << "preset " << preset;
  }
}

}  // namespace
}  // namespace pulsewell::render
