// Decoded cues through the bank and the manual mixer: every format libsndfile writes here
// plays at its pitch and level, repetitions join sample for sample, a crossfade overlaps them
// at equal power, and a file removed or cut short while it plays does no harm.
#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "audio/cue_bank.h"
#include "audio/cue_check.h"
#include "platform/wave/wave_mixer.h"
#include "presets/preset.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/wait_until.h"

namespace pulsewell {
namespace {

constexpr size_t kRate = platform::kMixerRate;

// Writes `frames` frames of `value(frame, channel)` with libsndfile; false when the format
// cannot be written here.
template <typename Value>
bool WriteSound(const std::filesystem::path& path, int format, int rate, int channels,
                size_t frames, Value value) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<double> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) samples[i * channels + c] = value(i, c);
  }
  const sf_count_t written =
      sf_writef_double(file, samples.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
  return written == static_cast<sf_count_t>(frames);
}

bool WriteSine(const std::filesystem::path& path, int format, int rate, int channels,
               double seconds, double hz, double level) {
  return WriteSound(
      path, format, rate, channels, static_cast<size_t>(seconds * rate), [&](size_t i, int) {
        return level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
      });
}

class CueStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseManualMixer(); }
  void TearDown() override {
    bank.CloseAll();
    platform::ShutdownWaveOutput();
  }

  std::string PathOf(const char* name) const { return (folder.Path() / name).string(); }

  CueLeftOut Load(const char* name, int32_t loops = 1, double crossfade = 0.0) {
    names[0] = PathOf(name);
    cues[0] = CueDef{0, loops, names[0].c_str(), 1.0, crossfade};
    preset.cues = cues;
    preset.cueCount = 1;
    return bank.LoadCues(preset);
  }

  // What the renderer does: wait for the decoded frames, then pull them.
  std::vector<int16_t> Pull(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    for (size_t at = 0; at < frames; at += kStep) {
      const size_t n = std::min(kStep, frames - at);
      bank.AwaitStreams(n);
      platform::PullMixer(out.data() + at * 2, n);
    }
    return out;
  }

  static constexpr size_t kStep = 22050;
  test::TemporaryDirectory folder;
  std::string names[1];
  CueDef cues[1] = {};
  Preset preset;
  CueBank bank;
};

TEST_F(CueStreamTest, EveryFormatPlaysAtItsPitchAndLevelFromItsFirstFrame) {
  struct Case {
    const char* name;
    int format;
    int rate;
    int channels;
  };
  const Case cases[] = {
      {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1},
      {"pcm32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 2},
      {"cd.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
      {"hi.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 88200, 1},
      {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2},
      {"a.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1},
      {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 32000, 2},
      {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 11025, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteSine(PathOf(c.name), c.format, c.rate, c.channels, 1.0, 441.0, 0.5)) << c.name;
    std::string reason;
    EXPECT_TRUE(CheckCueFile(PathOf(c.name), reason)) << c.name << ": " << reason;
    ASSERT_EQ(Load(c.name).cue, -1) << c.name;
    bank.SetVolume(65535);
    ASSERT_EQ(bank.StartCue(0, 1), platform::MMSYSERR_NOERROR) << c.name;
    const std::vector<int16_t> out = Pull(2 * kRate);
    const std::vector<int16_t> played = test::Frames(out, kRate / 10, kRate * 8 / 10);
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_NEAR(test::EstimateFrequency(played, channel, 100, 2000), 441.0, 0.5) << c.name;
      EXPECT_NEAR(test::ToneAmplitude(played, channel, 441.0), 0.5, 0.03) << c.name;
    }
    // Lossy coders add a short delay; nothing starts later than that.
    size_t first = 0;
    while (first < out.size() / 2 && std::abs(out[2 * first]) < 300) ++first;
    EXPECT_LT(first, kRate / 40) << c.name;
    EXPECT_EQ(test::ChannelRms(test::Frames(out, kRate * 12 / 10, kRate / 2), 0), 0.0) << c.name;
  }
}

// A 44.1 kHz file plays bit for bit, and each repetition follows the last one's final frame
// with its own first: the join is sample-exact.
TEST_F(CueStreamTest, RepetitionsJoinSampleForSample) {
  const size_t frames = 10000;  // not a multiple of any buffer
  auto value = [](size_t i, int c) {
    return ((static_cast<int>(i) * 37 + c * 1000) % 20000 - 10000) / 32768.0;
  };
  ASSERT_TRUE(
      WriteSound(PathOf("ramp.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, frames, value));
  ASSERT_EQ(Load("ramp.flac", 3).cue, -1);
  bank.SetVolume(65535);
  ASSERT_EQ(bank.StartCue(0, 3), platform::MMSYSERR_NOERROR);
  const std::vector<int16_t> out = Pull(3 * frames + 500);
  for (size_t i = 0; i < 3 * frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(out[2 * i + c], std::lround(value(i % frames, c) * 32768.0)) << i;
    }
  }
  for (size_t i = 3 * frames * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

// Two plays of a constant level overlapped by 0.25 s: the sound lasts 2 L - C, and in the
// middle of the overlap each side carries cos(45°) = sin(45°) of it.
TEST_F(CueStreamTest, ACrossfadeOverlapsThePlaysAtEqualPower) {
  const size_t frames = kRate;
  const size_t fade = kRate / 4;
  ASSERT_TRUE(WriteSound(PathOf("level.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, frames,
                         [](size_t, int) { return 0.25; }));
  ASSERT_EQ(Load("level.wav", 2, 0.25).cue, -1);
  bank.SetVolume(65535);
  ASSERT_EQ(bank.StartCue(0, 2), platform::MMSYSERR_NOERROR);
  const std::vector<int16_t> out = Pull(3 * kRate);
  size_t sounding = 0;
  while (sounding < out.size() / 2 && out[2 * sounding] != 0) ++sounding;
  EXPECT_EQ(sounding, 2 * frames - fade);
  EXPECT_EQ(out[2 * (frames / 2)], 8192);
  EXPECT_NEAR(out[2 * (frames - fade / 2)], 8192 * std::sqrt(2.0), 2);
  EXPECT_EQ(out[2 * (frames + fade)], 8192);
}

// The bank keeps the file open: removing it, or cutting it short, while it plays neither
// stops the tones (the mixer goes on) nor hangs; an endless cue over a file emptied meanwhile
// ends instead of spinning.
TEST_F(CueStreamTest, AFileRemovedOrCutShortWhilePlayingDoesNoHarm) {
  ASSERT_TRUE(
      WriteSine(PathOf("bed.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 2.0, 300.0, 0.5));
  ASSERT_EQ(Load("bed.flac", -1).cue, -1);
  std::filesystem::remove(PathOf("bed.flac"));
  bank.SetVolume(65535);
  ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  const std::vector<int16_t> removed = Pull(5 * kRate);
  EXPECT_NEAR(test::ToneAmplitude(test::Frames(removed, 3 * kRate, kRate), 0, 300.0), 0.5, 0.03);

  ASSERT_TRUE(
      WriteSine(PathOf("cut.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 2.0, 300.0, 0.5));
  ASSERT_EQ(Load("cut.wav", -1).cue, -1);
  ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
  Pull(kRate / 2);
  std::filesystem::resize_file(PathOf("cut.wav"), 0);
  Pull(4 * kRate);  // ends within a ring of buffers
  EXPECT_EQ(test::ChannelRms(Pull(kRate), 0), 0.0);
  EXPECT_EQ(bank.TakeStreamFailures(),
            std::vector<std::string>{"cue sample '" + PathOf("cut.wav") +
                                     "' stopped: no samples are left in it"});
  EXPECT_TRUE(bank.TakeStreamFailures().empty());  // told once
}

// `seconds` of a 300 Hz sine at half scale as 16-bit stereo FLAC in blocks of 4608 frames (as
// sox writes them), which do not line up with the decoder's reads of 4096.
bool WriteFlacInOddBlocks(const std::string& path, double seconds) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, 44100);
  FLAC__stream_encoder_set_blocksize(encoder, 4608);
  bool ok = FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
            FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  const auto frames = static_cast<size_t>(seconds * 44100);
  std::vector<FLAC__int32> samples(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    samples[2 * i] = samples[2 * i + 1] = static_cast<FLAC__int32>(
        16384 * std::sin(2 * std::numbers::pi * 300.0 * static_cast<double>(i) / 44100));
  }
  ok = ok && FLAC__stream_encoder_process_interleaved(encoder, samples.data(),
                                                      static_cast<uint32_t>(frames));
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  return ok;
}

// A FLAC frame whose check fails half-way through a bed: libsndfile hands on the frames of
// the read around it, silence in the frame's place, and only its error tells of the damage.
// The stream stops there, well before the file's end, and says why, once.
TEST_F(CueStreamTest, ADamagedFlacFrameStopsTheCueThereAndSaysSo) {
  const std::string path = PathOf("bed.flac");
  ASSERT_TRUE(WriteFlacInOddBlocks(path, 10.0));
  {
    // The last byte before a frame's sync code is the previous frame's checksum.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t sync = bytes.find("\xFF\xF8", bytes.size() / 2);
    ASSERT_NE(sync, std::string::npos);
    file.seekp(static_cast<std::streamoff>(sync - 1));
    file.put(static_cast<char>(bytes[sync - 1] ^ 0x01));
  }
  ASSERT_EQ(Load("bed.flac", 1).cue, -1);
  bank.SetVolume(65535);
  ASSERT_EQ(bank.StartCue(0, 1), platform::MMSYSERR_NOERROR);
  const std::vector<int16_t> heard = Pull(7 * kRate);  // the decoder is then short of 9 s
  EXPECT_NEAR(test::ToneAmplitude(test::Frames(heard, 2 * kRate, kRate), 0, 300.0), 0.5, 0.03);
  EXPECT_EQ(test::ChannelRms(test::Frames(heard, 6 * kRate, kRate), 0), 0.0);
  const std::vector<std::string> failures = bank.TakeStreamFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("cue sample '" + path + "' stopped: ", 0), 0u) << failures[0];
  EXPECT_NE(failures[0].find("flac"), std::string::npos) << failures[0];
  EXPECT_TRUE(bank.TakeStreamFailures().empty());
}

// Against a real-time sink: the decoder keeps queuing as the mixer plays and the notifier
// hands buffers back (the ring holds 1.5 s, so 2 s queued means buffers came back), and the
// bank's pause, resume, stop and restart meet the decode thread without a race or a hang.
TEST(CueStreamLive, DecodesAheadOfARealTimeSinkAndStopsCleanly) {
  platform::ShutdownWaveOutput();
  setenv("PULSEWELL_AUDIO", "null", 1);
  test::TemporaryDirectory folder;
  const std::string path = (folder.Path() / "short.ogg").string();
  ASSERT_TRUE(WriteSine(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 0.3, 300.0, 0.5));
  CueDef cues[1] = {CueDef{0, -1, path.c_str(), 1.0, 0.0}};
  Preset preset;
  preset.cues = cues;
  preset.cueCount = 1;
  CueBank bank;
  ASSERT_EQ(bank.LoadCues(preset).cue, -1);
  bank.SetVolume(30000);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(bank.StartCue(0, -1), platform::MMSYSERR_NOERROR);
    EXPECT_TRUE(test::WaitUntil([&] { return bank.SlotFramesStreamed(0) >= 2 * kRate; }));
    bank.PauseAll();
    bank.ResumeAll();
    bank.StopAll();
  }
  bank.CloseAll();
  platform::ShutdownWaveOutput();
  unsetenv("PULSEWELL_AUDIO");
}

}  // namespace
}  // namespace pulsewell
