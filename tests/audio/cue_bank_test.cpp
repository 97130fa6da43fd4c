#include "audio/cue_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/byte_order.h"
#include "base/wav_header.h"
#include "platform/wave/wave_mixer.h"
#include "presets/preset.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/sample_directory.h"

namespace pulsewell {
namespace {

// The program's bank is a constant-initialised global; this must keep compiling.
constinit CueBank gConstantBank;

constexpr size_t kToneFrames = 4410;  // 0.1 s at the mixer's rate: no resampling
// Nonzero so that a sounding frame differs from silence, and small enough that ten cues mixed
// together, 10 × 1000 = 10000, stay under the 16-bit limit of 32767.
constexpr int16_t kToneValue = 1000;

// A canonical mono 16-bit file holding one constant value, so every sounding frame is
// recognisable in the mix and plays can be counted frame by frame.
std::vector<uint8_t> ConstantWav(size_t frames, int16_t value, uint16_t tag = 1) {
  uint8_t header[kWavHeaderBytes];
  WriteWavHeader(header, 1, platform::kMixerRate, static_cast<uint32_t>(frames * 2));
  // Bytes 20 and 21 hold the WAV format tag: 1 is PCM, 3 is floating point. The data stays 16-bit
  // whatever the tag, so a file made with 3 differs from a good one in the tag alone.
  WriteLe16(header + 20, tag);
  std::vector<uint8_t> b(header, header + kWavHeaderBytes);
  for (size_t i = 0; i < frames; ++i) AppendLe16(b, static_cast<uint16_t>(value));
  return b;
}

CueDef Cue(const char* name, int32_t loops = 1, double volume = 1.0) {
  return CueDef{0, loops, name, volume};
}

class CueBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseManualMixer();
    directory = std::filesystem::temp_directory_path() /
                ("cue_bank_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(directory);
    WriteFile("tone.wav", ConstantWav(kToneFrames, kToneValue));
  }

  void TearDown() override {
    // The bank lets go of its devices before the wave output shuts down. Some tests have already
    // closed the bank, so a second CloseAll has to be harmless.
    bank.CloseAll();
    platform::ShutdownWaveOutput();
    std::filesystem::remove_all(directory);
  }

  void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen((directory / name).c_str(), "wb");
    // A failed ASSERT returns from this helper only; the calling test goes on without the file.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // A preset over `list`.
  const Preset& Load(const std::vector<CueDef>& list) {
    std::fill(std::begin(cues), std::end(cues), CueDef{kCueEndMarker, 0, nullptr, 0.0});
    std::copy(list.begin(), list.end(), cues);
    preset.cues = cues;
    preset.cueCount = static_cast<int32_t>(list.size());
    preset.sampleDirectory = directory.string() + "/";
    bank.LoadCues(preset);
    return preset;
  }

  static std::vector<int16_t> Pull(size_t frames) {
    std::vector<int16_t> out(frames * platform::kMixerChannels);
    platform::PullMixer(out.data(), frames);
    return out;
  }

  // Looks at the first channel of each pair, so it relies on a stereo mix and on a tone that never
  // passes through zero.
  static size_t SoundingFrames(const std::vector<int16_t>& stereo) {
    size_t n = 0;
    for (size_t i = 0; i < stereo.size(); i += 2) n += stereo[i] != 0;
    return n;
  }

  // Frames from the start that all sound, before the first silent one.
  static size_t SoundingRun(const std::vector<int16_t>& stereo) {
    // Counts samples, two to a frame: 8820 nonzero samples make a run of 4410 frames. When this
    // equals SoundingFrames, the sound began at once and had no gap.
    size_t i = 0;
    while (i < stereo.size() && stereo[i] != 0) i += 2;
    return i / 2;
  }

  std::filesystem::path directory;
  CueDef cues[CueBank::kSlots] = {};
  Preset preset;
  CueBank bank;
};

TEST_F(CueBankTest, PresetWithoutCuesDoesNothing) {
  EXPECT_FALSE(gConstantBank.SlotLoaded(0));
  Load({});
  for (int i = 0; i < CueBank::kSlots; ++i) EXPECT_FALSE(bank.SlotLoaded(i));
  EXPECT_NE(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  bank.PauseAll();
  bank.ResumeAll();
  bank.StopAll();
  EXPECT_EQ(SoundingFrames(Pull(kToneFrames)), 0u);
  bank.CloseAll();

  bank.LoadCues(Preset{});  // no cue table at all
  EXPECT_FALSE(bank.SlotLoaded(0));
  // The indices just outside both ends, -1 and kSlots, must be refused.
  EXPECT_NE(bank.StartCue(-1, 1), platform::MMSYSERR_NOERROR);
  EXPECT_NE(bank.StartCue(CueBank::kSlots, 1), platform::MMSYSERR_NOERROR);
}

TEST_F(CueBankTest, LoadingEndsAtTheFirstUnusableFile) {
  WriteFile("float.wav", ConstantWav(kToneFrames, kToneValue, 3));
  Load({Cue("missing.wav"), Cue("tone.wav")});
  EXPECT_FALSE(bank.SlotLoaded(0));
  EXPECT_FALSE(bank.SlotLoaded(1));
  EXPECT_NE(bank.StartCue(1, 1), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(SoundingFrames(Pull(kToneFrames)), 0u);

  // The third file is good, so slot 2 staying empty shows that loading stops at the bad file and
  // does not skip over it.
  Load({Cue("tone.wav"), Cue("float.wav"), Cue("tone.wav")});
  EXPECT_TRUE(bank.SlotLoaded(0));
  EXPECT_FALSE(bank.SlotLoaded(1));
  EXPECT_FALSE(bank.SlotLoaded(2));
}

TEST_F(CueBankTest, BareNamesOpenInTheSampleDirectoryOthersAsGiven) {
  const std::string absolute = (directory / "tone.wav").string();
  cues[0] = Cue(absolute.c_str());
  preset.cues = cues;
  preset.cueCount = 1;
  preset.sampleDirectory = "/nonexistent/";
  bank.LoadCues(preset);
  EXPECT_TRUE(bank.SlotLoaded(0));

  cues[0] = Cue("tone.wav");  // not in the working directory either
  bank.LoadCues(preset);
  EXPECT_FALSE(bank.SlotLoaded(0));
}

// Finite counts: the plays follow each other without a silent frame, then the device idles.
TEST_F(CueBankTest, LoopCountGivesThePlays) {
  struct Case {
    int32_t loops;
    size_t plays;
    bool headerKept;  // -2 leaves the header idle instead of releasing it
  };
  for (const Case& c : {Case{1, 1, false}, Case{0, 1, false}, Case{2, 2, false}, Case{4, 4, false},
                        Case{-2, 1, true}}) {
    Load({Cue("tone.wav")});
    ASSERT_EQ(bank.StartCue(0, c.loops), platform::MMSYSERR_NOERROR) << c.loops;
    // Must come before the pull: frames pulled at the starting volume of zero would be silent and
    // the count would fall short.
    bank.SetVolume(65535);
    // Three tone lengths beyond the expected plays would expose an extra repeat. For a count of 4
    // this pulls 7 × 4410 = 30870 frames, of which the first 17640 must sound.
    const std::vector<int16_t> out = Pull((c.plays + 3) * kToneFrames);
    EXPECT_EQ(SoundingRun(out), c.plays * kToneFrames) << c.loops;
    EXPECT_EQ(SoundingFrames(out), c.plays * kToneFrames) << c.loops;
    EXPECT_EQ(bank.SlotHasHeader(0), c.headerKept) << c.loops;
    EXPECT_NE(bank.SlotDevice(0), nullptr) << c.loops;
  }
}

TEST_F(CueBankTest, EndlessUntilStopAll) {
  // Both of these counts play without end, unlike -2, which plays once.
  for (int32_t loops : {-1, -7}) {
    Load({Cue("tone.wav")});
    // The count passed here decides: the cue's own count is 1, yet it must play endlessly.
    ASSERT_EQ(bank.StartCue(0, loops), platform::MMSYSERR_NOERROR);
    bank.SetVolume(65535);
    // Ten plays and 7 frames, 44107 in all, so the pull ends inside the eleventh play.
    EXPECT_EQ(SoundingRun(Pull(10 * kToneFrames + 7)), 10 * kToneFrames + 7) << loops;
    bank.StopAll();
    EXPECT_EQ(SoundingFrames(Pull(3 * kToneFrames)), 0u) << loops;
    EXPECT_NE(bank.SlotDevice(0), nullptr) << loops;  // open and idle
    EXPECT_TRUE(bank.SlotHasHeader(0)) << loops;

    bank.SetVolume(65535);  // nothing was queued again
    EXPECT_EQ(SoundingFrames(Pull(kToneFrames)), 0u) << loops;
  }
}

TEST_F(CueBankTest, StopAllAfterThePlaysAndStartingAgain) {
  Load({Cue("tone.wav")});
  ASSERT_EQ(bank.StartCue(0, 2), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  // Two plays and one more tone length, so both plays have finished and the header has been
  // released.
  Pull(3 * kToneFrames);
  ASSERT_FALSE(bank.SlotHasHeader(0));
  bank.StopAll();  // touches no released header
  EXPECT_EQ(SoundingFrames(Pull(kToneFrames)), 0u);

  // A second play-through opens a new device and counts afresh.
  ASSERT_EQ(bank.StartCue(0, 2), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  EXPECT_EQ(SoundingFrames(Pull(4 * kToneFrames)), 2 * kToneFrames);
}

TEST_F(CueBankTest, RestartReplacesTheEarlierPlay) {
  Load({Cue("tone.wav")});
  ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  Pull(kToneFrames / 2);
  ASSERT_EQ(bank.StartCue(0, 1), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  const std::vector<int16_t> out = Pull(3 * kToneFrames);
  EXPECT_EQ(SoundingFrames(out), kToneFrames);  // the endless one is gone
  // A peak of one tone value shows that nothing overlaps; two plays at once would reach 2000.
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), kToneValue);
}

TEST_F(CueBankTest, ChangingPresetStopsTheOldCues) {
  Load({Cue("tone.wav", -1)});
  ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  Pull(kToneFrames);
  Load({});
  EXPECT_EQ(SoundingFrames(Pull(2 * kToneFrames)), 0u);
  // Loading another preset closes the device, whereas StopAll leaves it open.
  EXPECT_EQ(bank.SlotDevice(0), nullptr);
}

// A cue is heard from its first frame at the master volume of the latest step x its own.
TEST_F(CueBankTest, StartsAtItsLevelThenFollowsTheMasterVolume) {
  Load({Cue("tone.wav", 1, 0.9)});
  bank.SetVolume(32767);
  ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  const platform::HWAVEOUT device = bank.SlotDevice(0);
  uint32_t volume = 1;
  ASSERT_EQ(platform::waveOutGetVolume(device, &volume), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 29490u | (29490u << 16));
  const std::vector<int16_t> first = Pull(kToneFrames / 2);
  EXPECT_NEAR(first[0], kToneValue * 29490.0 / 65535.0, 1.0);
  EXPECT_EQ(SoundingFrames(first), kToneFrames / 2);

  struct Case {
    uint16_t master;
    uint32_t level;
  };
  for (const Case& c : {Case{0, 0}, Case{32767, 29490}, Case{39320, 35387}, Case{65535, 58981}}) {
    bank.SetVolume(c.master);
    ASSERT_EQ(platform::waveOutGetVolume(device, &volume), platform::MMSYSERR_NOERROR);
    EXPECT_EQ(volume, c.level | (c.level << 16)) << c.master;
  }
  const std::vector<int16_t> out = Pull(kToneFrames);
  EXPECT_NEAR(out[0], kToneValue * 58981.0 / 65535.0, 1.0);
  EXPECT_EQ(out[0], out[1]);  // same level on both channels
}

// Where the mixer fades edges (the live sinks), a cue fades in from silence to its level and
// never passes it on the way: its device does not ramp down from the full volume it opened at.
TEST_F(CueBankTest, FadesInToItsLevelWhereTheMixerFadesEdges) {
  platform::ShutdownWaveOutput();
  platform::UseManualMixer(platform::EdgeFades::kOn);
  Load({Cue("tone.wav", 1, 0.5)});
  bank.SetVolume(65535);
  ASSERT_EQ(bank.StartCue(0, 1), platform::MMSYSERR_NOERROR);
  const std::vector<int16_t> out = Pull(kToneFrames / 2);
  const int16_t level = static_cast<int16_t>(kToneValue * 32767 / 65535);
  for (size_t i = 1; i < out.size() / 2; ++i) {
    ASSERT_LE(out[2 * i], level + 1) << i;
    ASSERT_GE(out[2 * i], out[2 * i - 2]) << i;
  }
  EXPECT_NEAR(out[out.size() - 2], level, 1);
}

TEST_F(CueBankTest, PauseAndResumeContinueWhereItWas) {
  Load({Cue("tone.wav")});
  ASSERT_EQ(bank.StartCue(0, 1), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  // A quarter of the tone, 1102 frames, sounds before the pause; the other 3308 must follow the
  // resume, so that the sum shows nothing lost or repeated.
  size_t sounding = SoundingFrames(Pull(kToneFrames / 4));
  bank.PauseAll();
  EXPECT_EQ(SoundingFrames(Pull(2 * kToneFrames)), 0u);
  bank.ResumeAll();
  sounding += SoundingFrames(Pull(2 * kToneFrames));
  EXPECT_EQ(sounding, kToneFrames);
}

// A user's timeline may fill every slot, far past the catalogue's ten.
TEST_F(CueBankTest, EverySlotPlaysAtOnce) {
  constexpr int16_t kQuiet = 300;  // a hundred of them stay below full scale
  WriteFile("quiet.wav", ConstantWav(kToneFrames, kQuiet));
  Load(std::vector<CueDef>(CueBank::kSlots, Cue("quiet.wav")));
  for (int i = 0; i < CueBank::kSlots; ++i) {
    ASSERT_TRUE(bank.SlotLoaded(i)) << i;
    ASSERT_EQ(bank.StartCue(i, 1), platform::MMSYSERR_NOERROR) << i;
  }
  bank.SetVolume(65535);
  const std::vector<int16_t> out = Pull(2 * kToneFrames);
  EXPECT_EQ(out[0], CueBank::kSlots * kQuiet);
  EXPECT_EQ(SoundingFrames(out), kToneFrames);
  bank.CloseAll();
  for (int i = 0; i < CueBank::kSlots; ++i) EXPECT_FALSE(bank.SlotLoaded(i)) << i;
}

// Completions arrive on the pulling thread while the sequencer's and the user interface's
// calls land; a very short endless cue makes them arrive constantly.
TEST_F(CueBankTest, CompletionsRaceTheOperations) {
  WriteFile("tick.wav", ConstantWav(32, kToneValue));
  Load({Cue("tick.wav", -1)});
  std::atomic<bool> pulling{true};
  std::thread puller([&] {
    while (pulling.load()) Pull(64);
  });
  // Nothing in this loop may return early, as an ASSERT would: destroying the thread before its
  // join ends the process.
  for (int round = 0; round < 200; ++round) {
    // Every third round is endless and the others play three times, so stops meet both cues that
    // would run on and cues that may be finishing by themselves.
    bank.StartCue(0, round % 3 == 0 ? -1 : 3);
    bank.SetVolume(65535);
    bank.PauseAll();
    bank.ResumeAll();
    // Reloads in rounds 49, 99, 149 and 199, while the cue just started may still be playing.
    if (round % 50 == 49) Load({Cue("tick.wav", -1)});
    bank.StopAll();
  }
  // The puller has to be gone before the last check, or it could take frames that the check should
  // count.
  pulling.store(false);
  puller.join();
  EXPECT_EQ(SoundingFrames(Pull(kToneFrames)), 0u);
}

// The generated samples, loaded the way the program loads them.
TEST_F(CueBankTest, PlaysTheGeneratedSamples) {
  const std::string samples = test::SampleDirectory();
  ASSERT_FALSE(HasFailure());
  // These are positions in kPresetCatalogue, so reordering the catalogue changes which presets are
  // tested.
  constexpr int kLightMeditation = 5;
  constexpr int kDeepMeditation = 6;
  Preset water;
  Preset chant;
  BuildPreset(water, kPresetCatalogue[kLightMeditation], samples);
  BuildPreset(chant, kPresetCatalogue[kDeepMeditation], samples);

  // The water loops without a gap: no silent stretch across the seams.
  bank.LoadCues(water);
  ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  const std::vector<int16_t> flow = Pull(13 * platform::kMixerRate);
  size_t longestSilence = 0;
  for (size_t i = 0, run = 0; i < flow.size(); i += 2) {
    // A frame is silent only if both channels are zero, and any sound resets the run. The limit of
    // 8 leaves room for a few zero samples within the sound itself.
    run = (flow[i] == 0 && flow[i + 1] == 0) ? run + 1 : 0;
    longestSilence = std::max(longestSilence, run);
  }
  EXPECT_LT(longestSilence, 8u);
  // Faint noise would also pass the gap check, so the level is checked too.
  EXPECT_GT(test::ChannelRms(flow, 0), 0.02);
  bank.StopAll();

  // Both chant cues load, the second by its bare name; two plays, then silence.
  bank.LoadCues(chant);
  EXPECT_TRUE(bank.SlotLoaded(1));
  ASSERT_EQ(bank.StartCue(0, 2), platform::MMSYSERR_NOERROR);
  bank.SetVolume(65535);
  const std::vector<int16_t> sung = Pull(26 * platform::kMixerRate);
  const size_t second = platform::kMixerRate;
  // The windows cover seconds 3 to 7 and 15 to 19, and the last of the 26 seconds must be wholly
  // silent.
  EXPECT_GT(test::ChannelRms(test::Frames(sung, 3 * second, 4 * second), 0), 0.05);
  EXPECT_GT(test::ChannelRms(test::Frames(sung, 15 * second, 4 * second), 0), 0.05);
  EXPECT_EQ(SoundingFrames(test::Frames(sung, 25 * second, second)), 0u);

  // The bank is closed before the presets it loaded from are destroyed.
  bank.CloseAll();
  DestroyPreset(water);
  DestroyPreset(chant);
}

// A cue started at a place inside it (a seek) plays frame for frame what the cue started at
// its time plays from there on: read whole at the mixer's rate, streamed (a crossfade), on a
// later play of its loop; after its last play it stays silent. A cue read whole at another
// rate starts on its nearest sample frame, and the converter's first two frames interpolate
// from the silence before it: from the third frame on it is the whole play's, give or take
// the channel conversion's rounding (one step in a few of the samples).
TEST_F(CueBankTest, StartedAtAPlaceItGoesOnAsTheWholePlayHasIt) {
  const std::string water = test::SampleDirectory() + "waterrunning.wav";
  const std::string chant = test::SampleDirectory() + "chant.wav";
  ASSERT_FALSE(HasFailure());
  // Pulls `frames` frames, each block once the streamed cues have it queued.
  const auto listen = [&](size_t frames) {
    std::vector<int16_t> heard;
    for (size_t done = 0; done < frames;) {
      const size_t n = std::min<size_t>(4096, frames - done);
      bank.AwaitStreams(n);
      const std::vector<int16_t> block = Pull(n);
      heard.insert(heard.end(), block.begin(), block.end());
      done += n;
    }
    return heard;
  };
  struct Case {
    const char* what;
    std::string path;
    int32_t loops;
    double crossfade;
    size_t into;
    size_t warmUp;  // frames the converter needs before it is the whole play's
  };
  const Case cases[] = {
      {"water, endless, third play", water, -1, 0.0, 13 * platform::kMixerRate + 123, 0},
      {"chant, second of two plays", chant, 2, 0.0, 13 * platform::kMixerRate + 250, 2},
      {"water streamed with a crossfade", water, 3, 0.5, 7 * platform::kMixerRate + 77, 0},
  };
  constexpr size_t kHeard = platform::kMixerRate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load({CueDef{0, c.loops, c.path.c_str(), 1.0, c.crossfade}});
    bank.SetVolume(65535);
    ASSERT_EQ(bank.StartCue(0, c.loops), platform::MMSYSERR_NOERROR);
    const std::vector<int16_t> whole = listen(c.into + kHeard);
    bank.StopAll();
    Pull(4096);
    ASSERT_EQ(bank.StartCueAt(0, c.loops, c.into), platform::MMSYSERR_NOERROR);
    const std::vector<int16_t> sought = listen(kHeard);
    const std::vector<int16_t> expected(whole.begin() + 2 * c.into, whole.end());
    ASSERT_GT(test::ChannelRms(expected, 0), 0.01);
    size_t same = 2 * c.warmUp;
    const int tolerance = c.warmUp > 0 ? 1 : 0;
    while (same < sought.size() && std::abs(sought[same] - expected[same]) <= tolerance) ++same;
    EXPECT_EQ(same, sought.size()) << "frame " << same / 2 << " differs";
    bank.StopAll();
    Pull(4096);
  }
  // After its plays: nothing.
  Load({CueDef{0, 2, chant.c_str(), 1.0}});
  bank.SetVolume(65535);
  ASSERT_EQ(bank.StartCueAt(0, 2, 25 * platform::kMixerRate), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(SoundingFrames(Pull(platform::kMixerRate)), 0u);
}

}  // namespace
}  // namespace pulsewell
