// The real-time sinks (null, file, sdl over SDL's dummy driver): completions on the
// notification thread, reset while a completion runs, recording, and refused choices.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "base/byte_order.h"
#include "base/wav_header.h"
#include "platform/wave/wave_layer.h"
#include "tests/platform/wave/wave_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/wav_file.h"

namespace pulsewell::platform::test {
namespace {

using ::pulsewell::test::EstimateFrequency;
using ::pulsewell::test::Frames;
using ::pulsewell::test::ReadWav16;
using ::pulsewell::test::WavAudio;

// Chooses a sink through the environment for one test and restores everything after it.
class RealTimeSink : public ::testing::Test {
 protected:
  void Choose(const std::string& audio) { setenv("PULSEWELL_AUDIO", audio.c_str(), 1); }
  // Points libpulse at a socket where no sound server listens.
  void WithoutSoundServer() { setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1); }
  void SetUp() override {
    const char* server = std::getenv("PULSE_SERVER");
    if (server != nullptr) pulseServer = server;
  }
  void TearDown() override {
    ShutdownWaveOutput();
    unsetenv("PULSEWELL_AUDIO");
    unsetenv("PULSEWELL_DEBUG");
    unsetenv("SDL_AUDIODRIVER");
    if (pulseServer.empty()) {
      unsetenv("PULSE_SERVER");
    } else {
      setenv("PULSE_SERVER", pulseServer.c_str(), 1);
    }
  }

 private:
  std::string pulseServer;
};

// 100 ms of 440 Hz left and 300 Hz right: whole cycles, so buffers repeat seamlessly.
constexpr size_t kBufferFrames = 4410;
std::vector<char> TestTone() {
  return ToneBytes(kCdFormat, 440.0, 300.0, kBufferFrames, 0.5);
}

// Ten buffers kept queued, as the tone stream does; every completion is in ring order and on
// a thread of the layer.
void ExpectRingPlayback(size_t completionsWanted) {
  const std::vector<char> tone = TestTone();
  Completions completions;
  completions.requeues = static_cast<int>(completionsWanted);
  HWAVEOUT device = Open(kCdFormat, &completions);
  ASSERT_NE(device, nullptr);
  WAVEHDR headers[10];
  for (auto& header : headers) {
    header = Header(const_cast<char*>(tone.data()), tone.size());
    Queue(device, &header);
  }
  ASSERT_TRUE(completions.WaitForDone(completionsWanted));
  EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  const size_t total = completions.DoneCount();
  EXPECT_EQ(total, completionsWanted + 10);  // the reset handed back all still queued
  EXPECT_EQ(completions.refused, 0);
  for (size_t i = 0; i < total; ++i) {
    ASSERT_EQ(completions.done[i], &headers[i % 10]) << i;
    if (i < completionsWanted) {
      ASSERT_NE(completions.threads[i], std::this_thread::get_id());
    }
  }
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  ShutdownWaveOutput();
  EXPECT_EQ(completions.DoneCount(), total);  // nothing after the close
  EXPECT_EQ(completions.closes, 1);
}

TEST_F(RealTimeSink, NullSinkDeliversCompletionsInOrderOnItsOwnThread) {
  Choose("null");
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  ExpectRingPlayback(12);
}

TEST_F(RealTimeSink, SdlSinkDeliversCompletionsInOrderOnItsOwnThread) {
  Choose("sdl");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ExpectRingPlayback(12);
}

// By default the layer plays through the sound server; where none answers, through SDL.
TEST_F(RealTimeSink, WithoutASoundServerTheDefaultPlaysThroughSdl) {
  unsetenv("PULSEWELL_AUDIO");
  WithoutSoundServer();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("PULSEWELL_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(printed, ::testing::HasSubstr("no sound server answers"));
  EXPECT_THAT(printed, ::testing::HasSubstr("playing through SDL"));
  ExpectRingPlayback(12);
}

// Polls (generously bounded) until `done` holds.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

// Threads of SDL's audio devices in this process; a resting sdl sink has none.
int SdlAudioThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("SDLAudio", 0) == 0) ++count;
  }
  return count;
}

struct RestCase {
  const char* audio;
  const char* sdlDriver;
};

class RestingSink : public RealTimeSink, public ::testing::WithParamInterface<RestCase> {};

// With nothing left to play the sink rests; a write, or the restart of a paused device with
// data, wakes it, and the ring then plays on as before.
TEST_P(RestingSink, RestsWhileNothingPlaysAndResumesOnWriteAndRestart) {
  const RestCase c = GetParam();
  Choose(c.audio);
  if (c.sdlDriver != nullptr) setenv("SDL_AUDIODRIVER", c.sdlDriver, 1);
  const bool sdl = c.sdlDriver != nullptr;
  const std::vector<char> tone = TestTone();
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(Eventually(wave_detail::Resting));
  if (sdl) {
    EXPECT_TRUE(Eventually([] { return SdlAudioThreads() == 0; }));
  }

  WAVEHDR single = Header(const_cast<char*>(tone.data()), tone.size());
  Queue(device, &single);
  EXPECT_FALSE(wave_detail::Resting());
  ASSERT_TRUE(completions.WaitForDone(1));
  ASSERT_TRUE(Eventually(wave_detail::Resting));

  // Paused with data: rests too, and the restart plays what is queued.
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  Queue(device, &single);
  ASSERT_TRUE(Eventually(wave_detail::Resting));
  if (sdl) {
    EXPECT_TRUE(Eventually([] { return SdlAudioThreads() == 0; }));
  }
  EXPECT_EQ(completions.DoneCount(), 1u);
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(completions.WaitForDone(2));
  ASSERT_TRUE(Eventually(wave_detail::Resting));
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

  ExpectRingPlayback(12);  // wakes from the rest and does not stall
}

INSTANTIATE_TEST_SUITE_P(Sinks, RestingSink,
                         ::testing::Values(RestCase{"null", nullptr}, RestCase{"sdl", "dummy"}),
                         [](const auto& test) { return std::string(test.param.audio); });

// Frames that are never silent, so where they start in a recording is plain.
std::vector<int16_t> Marked(size_t frames, int16_t base) {
  return StereoFrames(frames, [base](size_t i, int c) {
    return static_cast<int16_t>(base + static_cast<int>(i % 1000) * 2 + c);
  });
}

constexpr size_t kNotFound = SIZE_MAX;

// Where `run` was recorded in `s` from `from` on: equal to it but for its first and last
// kFadeFrames frames, which are no louder than given. kNotFound when it is not there.
size_t FindRun(const std::vector<int16_t>& s, const std::vector<int16_t>& run, size_t from) {
  const size_t fade = wave_detail::kFadeFrames;
  const size_t frames = run.size() / 2;
  for (size_t at = from; (at + frames) * 2 <= s.size(); ++at) {
    if (!std::equal(run.begin() + fade * 2, run.end() - fade * 2, s.begin() + (at + fade) * 2))
      continue;
    for (size_t i = 0; i < frames; ++i) {
      if (i >= fade && i < frames - fade) continue;
      for (int c = 0; c < 2; ++c) {
        if (std::abs(s[(at + i) * 2 + c]) > std::abs(run[i * 2 + c])) return kNotFound;
      }
    }
    return at;
  }
  return kNotFound;
}

TEST_F(RealTimeSink, FileSinkRecordsTheRestAsSilenceAndResumesFromTheFirstFrame) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("pulsewell-rest-" + std::to_string(getpid()) + ".wav"))
                               .string();
  Choose("file:" + path);
  const std::vector<int16_t> first = Marked(3000, 1000);
  const std::vector<int16_t> second = Marked(5000, -9000);
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  ASSERT_NE(device, nullptr);
  WAVEHDR a = Header(const_cast<int16_t*>(first.data()), first.size() * 2);
  Queue(device, &a);
  ASSERT_TRUE(completions.WaitForDone(1));
  ASSERT_TRUE(Eventually(wave_detail::Resting));
  Sleep(300);  // at least this much silence belongs in the recording
  WAVEHDR b = Header(const_cast<int16_t*>(second.data()), second.size() * 2);
  Queue(device, &b);
  ASSERT_TRUE(completions.WaitForDone(2));
  ASSERT_TRUE(Eventually(wave_detail::Resting));
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  ShutdownWaveOutput();

  WavAudio recorded;
  std::string error;
  ASSERT_TRUE(ReadWav16(path, &recorded, &error)) << error;
  std::filesystem::remove(path);
  const std::vector<int16_t>& s = recorded.samples;
  // Each run is recorded whole: as given, but for its fade in and out at the edges.
  const size_t aStart = FindRun(s, first, 0);
  ASSERT_NE(aStart, kNotFound);
  const size_t bStart = FindRun(s, second, aStart + first.size() / 2);
  ASSERT_NE(bStart, kNotFound);
  EXPECT_GE(bStart - aStart, 44100u * 3 / 10);
  const size_t end = bStart + second.size() / 2;
  EXPECT_TRUE(std::all_of(s.begin() + static_cast<long>(end * 2), s.end(),
                          [](int16_t v) { return v == 0; }));  // silence to the end
}

// A program may return from main with devices open and the layer's threads running.
class ExitWithoutShutdown : public RealTimeSink, public ::testing::WithParamInterface<RestCase> {};

TEST_P(ExitWithoutShutdown, ExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RestCase c = GetParam();
  EXPECT_EXIT(
      {
        Choose(c.audio);
        if (c.sdlDriver != nullptr) setenv("SDL_AUDIODRIVER", c.sdlDriver, 1);
        // The callbacks' own state outlives exit, as the layer's does.
        auto* tone = new std::vector<char>(TestTone());
        auto* completions = new Completions;
        completions->requeues = 1000000;
        HWAVEOUT device = Open(kCdFormat, completions);
        auto* headers = new WAVEHDR[3];
        for (int i = 0; i < 3; ++i) {
          headers[i] = Header(tone->data(), tone->size());
          Queue(device, &headers[i]);
        }
        completions->WaitForDone(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Sinks, ExitWithoutShutdown,
                         ::testing::Values(RestCase{"null", nullptr}, RestCase{"sdl", "dummy"}),
                         [](const auto& test) { return std::string(test.param.audio); });

// The first completion blocks until the test lets it go, with a reset waiting meanwhile; the
// blocked callback then needs the layer's lock, which the waiting reset must not hold.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  std::atomic<int> done{0};
  static void Proc(HWAVEOUT device, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t) {
    auto* self = reinterpret_cast<Gate*>(instance);
    if (message != WOM_DONE) return;
    if (self->done.fetch_add(1) == 0) {
      std::unique_lock lock(self->mutex);
      self->entered = true;
      self->changed.notify_all();
      self->changed.wait(lock, [self] { return self->open; });
      uint32_t volume = 0;
      EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
    }
  }
};

TEST_F(RealTimeSink, ResetWhileACompletionRunsWaitsForItWithoutTheLock) {
  Choose("null");
  const std::vector<char> tone = TestTone();
  Gate gate;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, Gate::Proc,
                        reinterpret_cast<uintptr_t>(&gate), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  WAVEHDR headers[3];
  for (auto& header : headers) {
    header = Header(const_cast<char*>(tone.data()), tone.size());
    Queue(device, &header);
  }
  {
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(
        gate.changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate.entered; }));
  }
  std::thread resetter([device] { EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR); });
  Sleep(50);  // lets the reset reach its wait; the outcome does not depend on it
  {
    std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();
  resetter.join();
  EXPECT_EQ(gate.done.load(), 3);
  for (const auto& header : headers) EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(RealTimeSink, FileSinkRecordsWhatWouldBeHeardInAValidGrowingWav) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("pulsewell-wave-" + std::to_string(getpid()) + ".wav"))
                               .string();
  Choose("file:" + path);
  const std::vector<char> tone = TestTone();
  Completions completions;
  completions.requeues = 1000;
  HWAVEOUT device = Open(kCdFormat, &completions);
  ASSERT_NE(device, nullptr);
  waveOutSetVolume(device, 0x8000FFFFu);  // right at half
  WAVEHDR headers[4];
  for (auto& header : headers) {
    header = Header(const_cast<char*>(tone.data()), tone.size());
    Queue(device, &header);
  }
  ASSERT_TRUE(completions.WaitForDone(25));  // 2.5 s of sound

  WavAudio growing;
  std::string error;
  ASSERT_TRUE(ReadWav16(path, &growing, &error)) << error;
  EXPECT_EQ(growing.rate, 44100u);
  EXPECT_EQ(growing.channels, 2);
  EXPECT_GE(growing.Frames(), 44100u);  // the sizes are rewritten as it grows

  ShutdownWaveOutput();
  WavAudio done;
  ASSERT_TRUE(ReadWav16(path, &done, &error)) << error;
  EXPECT_EQ(done.samples.size() * 2 + 44, std::filesystem::file_size(path));
  const std::vector<int16_t> middle = Frames(done.samples, 4410, 44100);
  EXPECT_NEAR(EstimateFrequency(middle, 0), 440.0, 0.05);
  EXPECT_NEAR(EstimateFrequency(middle, 1), 300.0, 0.05);
  EXPECT_NEAR(::pulsewell::test::ToneAmplitude(middle, 0, 440.0), 0.5, 0.01);
  EXPECT_NEAR(::pulsewell::test::ToneAmplitude(middle, 1, 300.0), 0.25, 0.01);
  std::filesystem::remove(path);
}

// Under half a second of sound, and not on a frame's end: the last write stops inside one.
constexpr rlim_t kRecordingLimit = 64 * 1024 + 2;

// Records a second of sound, twice the limit, under a file-size limit, then exits 0.
void RecordUnderAFileSizeLimit(const std::string& path) {
  const rlimit limit{kRecordingLimit, kRecordingLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
  setenv("PULSEWELL_AUDIO", ("file:" + path).c_str(), 1);
  setenv("PULSEWELL_DEBUG", "1", 1);
  const std::vector<char> tone = TestTone();
  Completions completions;
  completions.requeues = 1000;
  HWAVEOUT device = Open(kCdFormat, &completions);
  WAVEHDR headers[4];
  for (auto& header : headers) {
    header = Header(const_cast<char*>(tone.data()), tone.size());
    Queue(device, &header);
  }
  completions.WaitForDone(10);
  ShutdownWaveOutput();
  std::exit(0);
}

TEST_F(RealTimeSink, AFileSizeLimitEndsTheRecordingNotTheProgram) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("pulsewell-limit-" + std::to_string(getpid()) + ".wav"))
                               .string();
  EXPECT_EXIT(RecordUnderAFileSizeLimit(path), ::testing::ExitedWithCode(0),
              "recording write failed: File too large");
  // The header counts exactly the whole frames the file holds, not what was meant for it.
  const uintmax_t size = std::filesystem::file_size(path);
  EXPECT_LE(size, kRecordingLimit);
  EXPECT_GT(size, 44u);
  EXPECT_EQ((size - 44) % 4, 0u);
  std::ifstream file(path, std::ios::binary);
  uint8_t header[44] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(ReadLe32(header + kWavRiffSizeOffset), size - 8);
  EXPECT_EQ(ReadLe32(header + kWavDataSizeOffset), size - 44);
  std::filesystem::remove(path);
}

struct RefusedChoice {
  const char* audio;
  const char* sdlDriver;
  const char* reason;  // part of the message
  bool soundServer = true;
};

class RefusedSink : public RealTimeSink, public ::testing::WithParamInterface<RefusedChoice> {};

TEST_P(RefusedSink, OpeningFailsSaysWhyAndFallsBackToNothing) {
  const RefusedChoice c = GetParam();
  Choose(c.audio);
  if (c.sdlDriver != nullptr) setenv("SDL_AUDIODRIVER", c.sdlDriver, 1);
  if (!c.soundServer) WithoutSoundServer();
  setenv("PULSEWELL_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  HWAVEOUT device = nullptr;
  const MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, nullptr, 0, 0);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(result, MMSYSERR_NOERROR);
  EXPECT_EQ(device, nullptr);
  EXPECT_THAT(LastWaveOutputError(), ::testing::HasSubstr(c.reason));
  EXPECT_THAT(printed, ::testing::HasSubstr(c.reason));
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  int16_t frames[4];
  EXPECT_EQ(PullMixer(frames, 2), 0u);  // and no manual mixer in its place
}

std::string RefusedChoiceName(const ::testing::TestParamInfo<RefusedChoice>& info) {
  static const char* const kNames[] = {"UnknownSink",      "FileWithoutPath",
                                       "UncreatableFile",  "MissingSdlDriver",
                                       "NoSoundServer",    "NoSoundServerForANamedSink",
                                       "PulseWithoutSink", "NothingWhereNoServerAndNoSdl"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RefusedSink,
    ::testing::Values(
        RefusedChoice{"speakers", nullptr, "not pulse, pulse:SINK, sdl, null or file:PATH"},
        RefusedChoice{"file:", nullptr, "not pulse, pulse:SINK, sdl, null or file:PATH"},
        RefusedChoice{"file:/nonexistent-dir/out.wav", nullptr,
                      "cannot create /nonexistent-dir/out.wav"},
        RefusedChoice{"sdl", "no-such-driver", "SDL audio"},
        // Asked for by name, the sound server has no fallback.
        RefusedChoice{"pulse", nullptr, "no sound server answers", false},
        RefusedChoice{"pulse:speakers", nullptr, "no sound server answers", false},
        RefusedChoice{"pulse:", nullptr, "not pulse, pulse:SINK, sdl, null or file:PATH"},
        RefusedChoice{"", "no-such-driver", "no sound server answers", false}),
    RefusedChoiceName);

// A recording into a FIFO is refused at once, read or not: opening one that no one reads
// would block for ever (and with it the audio thread and the quit that waits for it).
class FifoRecording : public RealTimeSink, public ::testing::WithParamInterface<bool> {};

TEST_P(FifoRecording, IsRefusedWithoutBlocking) {
  const bool read = GetParam();
  const std::string fifo = (std::filesystem::temp_directory_path() /
                            ("pulsewell-fifo-" + std::to_string(getpid()) + ".wav"))
                               .string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = read ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  Choose("file:" + fifo);
  std::promise<MMRESULT> opened;
  std::thread opener([&opened] {
    HWAVEOUT device = nullptr;
    opened.set_value(waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, nullptr, 0, 0));
  });
  std::future<MMRESULT> result = opened.get_future();
  const bool returned = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // A blocked open is released by a reader, so that the test ends either way.
  if (!returned) close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  opener.join();
  if (reader >= 0) close(reader);
  std::filesystem::remove(fifo);
  ASSERT_TRUE(returned) << "opening the FIFO blocked";
  EXPECT_EQ(result.get(), MMSYSERR_NODRIVER);
  EXPECT_THAT(LastWaveOutputError(), ::testing::HasSubstr("not a regular file"));
}

INSTANTIATE_TEST_SUITE_P(ReadOrNot, FifoRecording, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Read" : "Unread"; });

TEST_F(RealTimeSink, WithoutDebugNothingIsPrinted) {
  Choose("speakers");
  ::testing::internal::CaptureStderr();
  HWAVEOUT device = nullptr;
  EXPECT_NE(waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, nullptr, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace pulsewell::platform::test
