// What pulsewell-render writes, read back from its standard output: the exact length of
// every preset, reproducibility, the ear frequencies, silence at volume 0, and the chant at
// its cue times (against a render whose samples are missing).
#include <algorithm>
#include <future>

#include "presets/preset_catalogue.h"
#include "tests/support/audio_analysis.h"
#include "tests/tools/render_process.h"

namespace pulsewell::render::test {
namespace {

constexpr size_t kRate = 44100;
constexpr size_t kStep = kRate / 2;

// FNV-1a over everything the stream still holds; the frame count beside it.
struct Digest {
  uint64_t hash = 1469598103934665603ull;
  size_t frames = 0;
};

Digest DigestOf(AudioStream& stream) {
  Digest digest;
  for (std::vector<int16_t> block; !(block = stream.Read(kRate)).empty();) {
    for (const int16_t sample : block) {
      digest.hash = (digest.hash ^ static_cast<uint16_t>(sample)) * 1099511628211ull;
    }
    digest.frames += block.size() / 2;
  }
  return digest;
}

TEST(RenderAudio, EveryPresetLastsExactlyItsDurationAtFortyFourPointOneKilohertz) {
  std::vector<std::future<std::pair<uint32_t, Digest>>> renders;
  for (int preset = 0; preset < kPresetCount; ++preset) {
    renders.push_back(std::async(std::launch::async, [preset] {
      AudioStream stream("\"$R\" " + std::to_string(preset) + " -q --seed 3 -o -");
      const uint32_t headerBytes = stream.HasHeader() ? stream.HeaderDataBytes() : 0;
      const Digest digest = DigestOf(stream);
      EXPECT_EQ(stream.Close(), 0) << "preset " << preset;
      return std::pair{headerBytes, digest};
    }));
  }
  for (int preset = 0; preset < kPresetCount; ++preset) {
    const auto [headerBytes, digest] = renders[preset].get();
    const size_t expected = static_cast<size_t>(kPresetCatalogue[preset].durationSeconds) * kRate;
    EXPECT_EQ(digest.frames, expected) << kPresetDisplayNames[preset];
    EXPECT_EQ(headerBytes, expected * 4) << kPresetDisplayNames[preset];
  }
}

TEST(RenderAudio, TheSameSeedGivesTheSameBytesAndAnotherSeedOthers) {
  // Light Meditation: tones, noise and an endless water cue.
  AudioStream first("\"$R\" light -q --seed 42 -o -");
  AudioStream second("\"$R\" light -q --seed 42 -o -");
  AudioStream other("\"$R\" light -q --seed 43 -o -");
  const Digest a = DigestOf(first);
  const Digest b = DigestOf(second);
  const Digest c = DigestOf(other);
  EXPECT_EQ(a.frames, 900 * kRate);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_NE(a.hash, c.hash);
}

// --start and --length: the part's frames are those of the whole render at the same seed,
// its header counts them, and a part reaching past the end stops there.
TEST(RenderAudio, APartIsThatPartOfTheWholeRender) {
  AudioStream whole("\"$R\" light -q --seed 9 --length 1:02 -o -");
  AudioStream part("\"$R\" light -q --seed 9 --start 59.5 --length 2.25 -o -");
  AudioStream tail("\"$R\" light -q --seed 9 --start 14:59 --length 5 -o -");
  const std::vector<int16_t> all = whole.Read(62 * kRate);
  ASSERT_EQ(all.size(), 62 * kRate * 2);
  const size_t partFrames = 2 * kRate + kRate / 4;
  EXPECT_EQ(part.HeaderDataBytes(), partFrames * 4);
  const std::vector<int16_t> piece = part.Read(3 * kRate);
  ASSERT_EQ(piece.size(), partFrames * 2);
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + 2 * (59 * kRate + kStep)));
  EXPECT_EQ(DigestOf(tail).frames, kRate);
  EXPECT_EQ(part.Close(), 0);
  EXPECT_EQ(tail.Close(), 0);
}

TEST(RenderAudio, EarFrequenciesHoldInsideConstantSegments) {
  // Gentle Focus: 100 Hz carrier with a 10 Hz beat from 2:00 to 3:00, 14 Hz from 5:00 to 6:00,
  // and 200 Hz with 18 Hz from 12:00 to 14:00.
  struct Window {
    size_t fromSecond;
    double leftHz;
    double rightHz;
  };
  const Window windows[] = {{130, 105, 95}, {310, 107, 93}, {730, 209, 191}};
  AudioStream stream("\"$R\" 'gentle focus' -q --seed 9 --volume 100 -o -");
  size_t second = 0;
  for (const Window& window : windows) {
    while (second < window.fromSecond) {
      ASSERT_EQ(stream.Read(kRate).size(), 2 * kRate);
      ++second;
    }
    const std::vector<int16_t> audio = stream.Read(20 * kRate);
    second += 20;
    ASSERT_EQ(audio.size(), 40 * kRate);
    EXPECT_NEAR(pulsewell::test::EstimateFrequency(audio, 0, 60, 260), window.leftHz, 0.1)
        << "left ear at " << window.fromSecond << " s";
    EXPECT_NEAR(pulsewell::test::EstimateFrequency(audio, 1, 60, 260), window.rightHz, 0.1)
        << "right ear at " << window.fromSecond << " s";
  }
}

TEST(RenderAudio, VolumeZeroIsDigitalSilenceWithCuesToo) {
  AudioStream stream("\"$R\" light -q --seed 1 --volume 0 -o -");
  size_t frames = 0;
  size_t nonZero = 0;
  for (std::vector<int16_t> block; !(block = stream.Read(kRate)).empty();) {
    frames += block.size() / 2;
    for (const int16_t sample : block) nonZero += sample != 0;
  }
  EXPECT_EQ(frames, 900 * kRate);
  EXPECT_EQ(nonZero, 0u);
}

TEST(RenderAudio, TheChantSoundsAtItsCueTimesAndAMissingSampleIsLeftOutWithAWarning) {
  // A copy of the executable without samples beside it renders the same session without
  // the cues; the difference of the two renders is the chant alone.
  ScratchDirectory bare;
  std::filesystem::copy_file(RenderBinary(), bare.Path() / "pulsewell-render");
  const std::string stderrPath = (bare.Path() / "stderr").string();
  AudioStream with("\"$R\" deep -q --seed 5 -o -");
  AudioStream without(Quoted((bare.Path() / "pulsewell-render").string()) +
                      " deep -q --seed 5 -o - 2>" + Quoted(stderrPath));

  // The chant's energy per 500 ms step, and the first frame where it sounds.
  std::vector<double> energy;
  size_t firstSounding = 0;
  for (;;) {
    const std::vector<int16_t> a = with.Read(kStep);
    const std::vector<int16_t> b = without.Read(kStep);
    ASSERT_EQ(a.size(), b.size());
    if (a.empty()) break;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const double d = static_cast<double>(a[i]) - b[i];
      if (d != 0 && firstSounding == 0) firstSounding = energy.size() * kStep + i / 2;
      sum += d * d;
    }
    energy.push_back(sum / static_cast<double>(a.size()));
  }
  EXPECT_EQ(with.Close(), 0);
  EXPECT_EQ(without.Close(), 0);
  ASSERT_EQ(energy.size(), 3600u);

  const std::string warning = ReadText(stderrPath);
  EXPECT_NE(warning.find("warning: cue sample '"), std::string::npos) << warning;
  EXPECT_NE(warning.find("left out (No such file or directory)"), std::string::npos) << warning;
  EXPECT_NE(warning.find("chant.wav"), std::string::npos) << warning;
  EXPECT_NE(warning.find("0:10, 26:40"), std::string::npos) << warning;

  // Cue 0 is heard from 10 s at its volume (the chant's first samples are near silence).
  EXPECT_GE(firstSounding, 20 * kStep);
  EXPECT_LT(firstSounding, 20 * kStep + kRate / 100);
  auto quiet = [&](size_t fromStep, size_t toStep) {
    for (size_t s = fromStep; s < toStep; ++s) {
      if (energy[s] != 0) return false;
    }
    return true;
  };
  auto heard = [&](double fromSecond, double toSecond) {
    double sum = 0;
    for (size_t s = static_cast<size_t>(fromSecond * 2); static_cast<double>(s) < toSecond * 2; ++s)
      sum += energy[s];
    return sum / ((toSecond - fromSecond) * 2) > 1e4;  // an RMS above about 100 of 32767
  };
  EXPECT_TRUE(quiet(0, 20));
  // Two plays of the 12 s chant from 10 s, then nothing until cue 1 at 26:40 plays it four
  // times.
  EXPECT_TRUE(heard(12, 21));
  EXPECT_TRUE(heard(24, 33));
  EXPECT_TRUE(quiet(69, 3200));
  for (int play = 0; play < 4; ++play) {
    EXPECT_TRUE(heard(1602 + 12 * play, 1611 + 12 * play)) << "play " << play + 1;
  }
  EXPECT_TRUE(quiet(3298, 3600));
}

}  // namespace
}  // namespace pulsewell::render::test
