// The pulse and sdl sinks into a real PulseAudio server: what reaches the null sink's monitor
// carries each ear's own tone, from the first frame queued, through a restart of the server;
// a frozen server never holds a shutdown. The pulse sink also plays on a named sink, follows
// the default one and names its stream. Runs under scripts/with-services, which provides the
// server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_output_names.h"
#include "tests/platform/wave/wave_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/pulse_recorder.h"
#include "tests/support/wait_until.h"

namespace pulsewell::platform::test {
namespace {

using ::pulsewell::test::EstimateFrequency;
using ::pulsewell::test::Frames;
using ::pulsewell::test::PulseMonitorFromEnvironment;
using ::pulsewell::test::PulseRecorder;
using ::pulsewell::test::ToneAmplitude;

size_t FirstLoudFrame(const std::vector<int16_t>& stereo) {
  for (size_t i = 0; i < stereo.size() / 2; ++i)
    if (std::abs(stereo[2 * i]) > 2000) return i;
  return stereo.size() / 2;
}

// Waits until the recorder holds `frames` frames from the first loud one; returns where the
// sound begins, or the recording's end when it never came. Bounded, so that a fault fails
// instead of hanging: by 30 s of recording, and by the recorder's own wait when parec stalls.
size_t AwaitLoudFrames(PulseRecorder& recorder, size_t frames, std::vector<int16_t>* recorded) {
  constexpr size_t kLongest = 30 * 44100;
  for (;;) {
    *recorded = recorder.Snapshot();
    const size_t recordedFrames = recorded->size() / 2;
    const size_t start = FirstLoudFrame(*recorded);
    if (start + frames <= recordedFrames) return start;
    if (recordedFrames > kLongest || !recorder.AwaitFrames(start + frames)) return recordedFrames;
  }
}

// Each test runs on both sinks that reach the server.
class ThroughPulseAudio : public ::testing::TestWithParam<const char*> {
 protected:
  void ChooseSink() {
    setenv("PULSEWELL_AUDIO", GetParam(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }
  void TearDown() override {
    ShutdownWaveOutput();
    unsetenv("PULSEWELL_AUDIO");
    unsetenv("PULSEWELL_DEBUG");
  }
};

TEST_P(ThroughPulseAudio, EachEarCarriesItsOwnFrequency) {
  std::string why;
  const std::string monitor = PulseMonitorFromEnvironment(&why);
  ASSERT_FALSE(monitor.empty()) << why;
  ChooseSink();

  PulseRecorder recorder;
  ASSERT_TRUE(recorder.Start(monitor, &why)) << why;
  // One second holds whole cycles of both tones, so the re-queued buffers join seamlessly.
  const std::vector<char> tone = ToneBytes(kCdFormat, 441.0, 300.0, 44100, 0.5);
  Completions completions;
  completions.requeues = 3;
  HWAVEOUT device = Open(kCdFormat, &completions);
  ASSERT_NE(device, nullptr) << LastWaveOutputError();
  WAVEHDR headers[2];
  for (auto& header : headers) {
    header = Header(const_cast<char*>(tone.data()), tone.size());
    Queue(device, &header);
  }
  ASSERT_TRUE(completions.WaitForDone(5));
  // The sink's own buffer and the server's latency still hold the end.
  std::vector<int16_t> recorded;
  const size_t start = AwaitLoudFrames(recorder, 4 * 44100 + 1, &recorded);
  recorder.Stop();
  ShutdownWaveOutput();
  ASSERT_LT(start + 4 * 44100, recorded.size() / 2) << "too little sound reached the monitor";
  const std::vector<int16_t> steady = Frames(recorded, start + 22050, 3 * 44100);
  EXPECT_NEAR(EstimateFrequency(steady, 0), 441.0, 1.0);
  EXPECT_NEAR(EstimateFrequency(steady, 1), 300.0, 1.0);
  EXPECT_LT(ToneAmplitude(steady, 0, 300.0), 0.01);  // no crosstalk between the ears
  EXPECT_LT(ToneAmplitude(steady, 1, 441.0), 0.01);
  EXPECT_GT(ToneAmplitude(steady, 0, 441.0), 0.4);
}

// What a shell command printed.
std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    pclose(pipe);
  }
  return output;
}

// A counting signal names each frame by its value, so the first frame that reaches the
// monitor says how many were lost before it.
std::vector<int16_t> CountingFrames(size_t frames) {
  return StereoFrames(frames, [](size_t i, int c) {
    return static_cast<int16_t>(c == 0 ? 1 + i % 30000 : -1 - static_cast<int>(i % 30000));
  });
}

// What the mixer makes of one play of `frames` from silence, fades included: the manual mixer
// with edge fades computes what the sdl sink should deliver.
std::vector<int16_t> MixedFromSilence(std::vector<int16_t> frames) {
  UseManualMixer(EdgeFades::kOn);
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  WAVEHDR header = Header(frames.data(), frames.size() * sizeof(int16_t));
  Queue(device, &header);
  std::vector<int16_t> mixed = Pull(frames.size() / 2);
  waveOutClose(device);
  ShutdownWaveOutput();
  return mixed;
}

TEST_P(ThroughPulseAudio, TheFirstFrameQueuedIsTheFirstFrameHeard) {
  std::string why;
  const std::string monitor = PulseMonitorFromEnvironment(&why);
  ASSERT_FALSE(monitor.empty()) << why;
  std::vector<int16_t> counting = CountingFrames(22050);
  const std::vector<int16_t> expected = MixedFromSilence(counting);
  ChooseSink();
  PulseRecorder recorder;
  ASSERT_TRUE(recorder.Start(monitor, &why)) << why;
  ASSERT_TRUE(recorder.AwaitFrames(4410)) << "the monitor delivers nothing";

  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  ASSERT_NE(device, nullptr) << LastWaveOutputError();
  // The pulse sink closes its stream after a long rest: a fourth run plays on a new one.
  const bool pulse = std::string(GetParam()) == "pulse";
  const int runs = pulse ? 4 : 3;
  for (int run = 0; run < runs; ++run) {
    if (run == 3) {
      ASSERT_TRUE(::pulsewell::test::WaitUntil([] {
        return CommandOutput("pactl list short sink-inputs").empty();
      })) << "the resting stream was not closed";
    }
    WAVEHDR header = Header(counting.data(), counting.size() * sizeof(int16_t));
    Queue(device, &header);
    ASSERT_TRUE(completions.WaitForDone(run + 1));
    const size_t before = recorder.FramesRecorded();
    ASSERT_TRUE(recorder.AwaitFrames(before + 44100));  // the sink rests again
  }
  const std::vector<int16_t> recorded = recorder.Stop();
  waveOutClose(device);
  ShutdownWaveOutput();
  // Each run is found by its first frame past the fade in, and must then be heard whole.
  const size_t fade = wave_detail::kFadeFrames;
  const auto marker = static_cast<int16_t>(fade + 1);
  size_t i = 0;
  for (int run = 0; run < runs; ++run) {
    while (i < recorded.size() / 2 && recorded[2 * i] != marker) ++i;
    ASSERT_LT(i, recorded.size() / 2) << "run " << run << " was not heard";
    ASSERT_GE(i, fade);
    const size_t start = i - fade;
    ASSERT_LE(start * 2 + expected.size(), recorded.size()) << "run " << run;
    const auto differ =
        std::mismatch(expected.begin(), expected.end(), recorded.begin() + start * 2);
    EXPECT_EQ(differ.first, expected.end())
        << "run " << run << " differs from sample " << (differ.first - expected.begin()) << ": "
        << *differ.first << " heard as " << *differ.second;
    i = start + expected.size() / 2;
  }
}

// Runs scripts/private-pulse (of scripts/with-services) with `command`.
bool PrivatePulse(const std::string& command) {
  const char* script = std::getenv("PULSEWELL_PRIVATE_PULSE");
  return script != nullptr && std::system((std::string(script) + " " + command).c_str()) == 0;
}

// A tone looped for ever through a sink into the private server of scripts/with-services,
// with the wave layer's debug lines captured from standard error.
struct EndlessTone {
  std::string monitor;
  std::vector<char> tone = ToneBytes(kCdFormat, 441.0, 300.0, 44100, 0.5);
  Completions completions;
  HWAVEOUT device = nullptr;
  WAVEHDR headers[2];
};

void StartEndlessTone(EndlessTone& playing, const char* audio) {
  std::string why;
  playing.monitor = PulseMonitorFromEnvironment(&why);
  ASSERT_FALSE(playing.monitor.empty()) << why;
  ASSERT_NE(std::getenv("PULSEWELL_PRIVATE_PULSE"), nullptr) << "run under scripts/with-services";
  setenv("PULSEWELL_AUDIO", audio, 1);
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSEWELL_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  playing.completions.requeues = 1 << 30;
  playing.device = Open(kCdFormat, &playing.completions);
  ASSERT_NE(playing.device, nullptr) << LastWaveOutputError();
  for (auto& header : playing.headers) {
    header = Header(playing.tone.data(), playing.tone.size());
    Queue(playing.device, &header);
  }
}

// Each sink, and the sdl sink with SDL's own choice of driver (no SDL_AUDIODRIVER): while the
// server is away, the retries must not fall back to ALSA, whose library writes lines to
// standard error at every try.
struct RestartCase {
  const char* audio;   // PULSEWELL_AUDIO
  const char* driver;  // SDL_AUDIODRIVER while the server is away, null for SDL's own choice
};
class RestartedServer : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartedServer, PlaysOnOnceItIsBackAndSaysNothingWhileAway) {
  EndlessTone playing;
  ASSERT_NO_FATAL_FAILURE(StartEndlessTone(playing, GetParam().audio));
  if (GetParam().driver == nullptr) unsetenv("SDL_AUDIODRIVER");
  const std::string& monitor = playing.monitor;
  HWAVEOUT device = playing.device;
  std::string why;
  std::vector<int16_t> recorded;
  {
    PulseRecorder before;
    ASSERT_TRUE(before.Start(monitor, &why)) << why;
    const size_t first = AwaitLoudFrames(before, 44100, &recorded);
    ASSERT_LT(first, recorded.size() / 2) << "no sound at first";
  }
  ASSERT_TRUE(PrivatePulse("kill"));
  // Long enough for a few of the keeper's retries (from 100 ms on) to meet the empty place.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(PrivatePulse("start"));
  PulseRecorder after;
  ASSERT_TRUE(after.Start(monitor, &why)) << why;
  const size_t start = AwaitLoudFrames(after, 44100, &recorded);
  std::cout << "sound again " << start * 1000 / 44100 << " ms into the recording begun once "
            << "the restarted server answered\n";
  after.Stop();
  waveOutReset(device);
  waveOutClose(device);
  ShutdownWaveOutput();
  unsetenv("PULSEWELL_DEBUG");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_LT(start + 44100, recorded.size() / 2 + 1) << "no sound after the restart";
  const std::vector<int16_t> steady = Frames(recorded, start + 4410, 22050);
  EXPECT_NEAR(EstimateFrequency(steady, 0), 441.0, 2.0);
  EXPECT_NEAR(EstimateFrequency(steady, 1), 300.0, 2.0);
  EXPECT_THAT(printed, ::testing::HasSubstr("the audio device was lost"));
  EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("ALSA lib")));
}
INSTANTIATE_TEST_SUITE_P(Sinks, RestartedServer,
                         ::testing::Values(RestartCase{"pulse", "pulseaudio"},
                                           RestartCase{"sdl", "pulseaudio"},
                                           RestartCase{"sdl", nullptr}),
                         [](const auto& tested) {
                           return std::string(tested.param.audio) +
                                  (tested.param.driver ? "" : "WithSdlsChoice");
                         });

// A sound server frozen (SIGSTOP) while the sink plays holds SDL's close of the device, and
// any wait for the server, for as long as it stays frozen; a shutdown, and so the player's
// quit, must end all the same.
TEST_P(ThroughPulseAudio, AShutdownEndsWhileTheSoundServerIsFrozen) {
  EndlessTone playing;
  ASSERT_NO_FATAL_FAILURE(StartEndlessTone(playing, GetParam()));
  const std::string& monitor = playing.monitor;
  HWAVEOUT device = playing.device;
  std::string why;
  {
    PulseRecorder recorder;
    ASSERT_TRUE(recorder.Start(monitor, &why)) << why;
    std::vector<int16_t> recorded;
    const size_t first = AwaitLoudFrames(recorder, 4410, &recorded);
    ASSERT_LT(first, recorded.size() / 2) << "no sound";
  }
  ASSERT_TRUE(PrivatePulse("stop"));
  std::atomic<bool> shutDown{false};
  std::thread quitting([&] {
    waveOutReset(device);
    waveOutClose(device);
    ShutdownWaveOutput();
    shutDown = true;
  });
  const bool ended = ::pulsewell::test::WaitUntil([&] { return shutDown.load(); });
  ASSERT_TRUE(PrivatePulse("cont"));
  quitting.join();
  unsetenv("PULSEWELL_DEBUG");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ended) << "the shutdown waited for the frozen server";
  EXPECT_THAT(printed, ::testing::HasSubstr("the sound server does not answer"));
}

INSTANTIATE_TEST_SUITE_P(Sinks, ThroughPulseAudio, ::testing::Values("pulse", "sdl"),
                         [](const auto& tested) { return std::string(tested.param); });

// A second null sink on the private server, for one test.
struct SecondSink {
  static constexpr const char* kName = "pulsewell_other";
  std::string module;
  SecondSink() {
    module = CommandOutput(std::string("pactl load-module module-null-sink sink_name=") + kName +
                           " rate=44100 channels=2");
    while (!module.empty() && std::isspace(static_cast<unsigned char>(module.back())))
      module.pop_back();
  }
  ~SecondSink() {
    if (!module.empty()) std::system(("pactl unload-module " + module).c_str());
  }
  std::string Monitor() const { return std::string(kName) + ".monitor"; }
};

// A 441/300 Hz tone looped for ever on the pulse sink.
struct PulseTone {
  std::vector<char> tone = ToneBytes(kCdFormat, 441.0, 300.0, 44100, 0.5);
  Completions completions;
  HWAVEOUT device = nullptr;
  WAVEHDR headers[2];
  void Start() {
    completions.requeues = 1 << 30;
    device = Open(kCdFormat, &completions);
    ASSERT_NE(device, nullptr) << LastWaveOutputError();
    for (auto& header : headers) {
      header = Header(tone.data(), tone.size());
      Queue(device, &header);
    }
  }
  ~PulseTone() {
    if (device != nullptr) {
      waveOutReset(device);
      waveOutClose(device);
    }
    ShutdownWaveOutput();
  }
};

class PulseSink : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    monitor = PulseMonitorFromEnvironment(&why);
    ASSERT_FALSE(monitor.empty()) << why;
    ASSERT_FALSE(second.module.empty()) << "the second null sink did not load";
  }
  void TearDown() override {
    unsetenv("PULSEWELL_AUDIO");
    std::system("pactl set-default-sink pulsewell_null");
  }
  std::string monitor;  // the default sink's
  SecondSink second;
};

bool Silent(const std::vector<int16_t>& recorded) {
  return std::all_of(recorded.begin(), recorded.end(), [](int16_t v) { return std::abs(v) < 64; });
}

TEST_F(PulseSink, PlaysOnTheSinkNamed) {
  setenv("PULSEWELL_AUDIO", (std::string("pulse:") + SecondSink::kName).c_str(), 1);
  std::string why;
  PulseRecorder named;
  PulseRecorder fallback;
  ASSERT_TRUE(named.Start(second.Monitor(), &why)) << why;
  ASSERT_TRUE(fallback.Start(monitor, &why)) << why;
  PulseTone playing;
  ASSERT_NO_FATAL_FAILURE(playing.Start());
  std::vector<int16_t> recorded;
  const size_t start = AwaitLoudFrames(named, 22050, &recorded);
  ASSERT_LT(start, recorded.size() / 2) << "nothing reached the named sink";
  EXPECT_NEAR(EstimateFrequency(Frames(recorded, start + 4410, 17640), 0), 441.0, 2.0);
  EXPECT_TRUE(Silent(fallback.Stop())) << "the default sink played too";
}

// Without a sink named (here, nor by PULSE_SINK), the stream goes where the default goes.
TEST_F(PulseSink, FollowsTheDefaultSinkAsItChanges) {
  const std::string userSink =
      std::getenv("PULSE_SINK") != nullptr ? std::getenv("PULSE_SINK") : "";
  unsetenv("PULSE_SINK");
  setenv("PULSEWELL_AUDIO", "pulse", 1);
  std::string why;
  PulseTone playing;
  ASSERT_NO_FATAL_FAILURE(playing.Start());
  std::vector<int16_t> recorded;
  {
    PulseRecorder first;
    ASSERT_TRUE(first.Start(monitor, &why)) << why;
    const size_t start = AwaitLoudFrames(first, 4410, &recorded);
    ASSERT_LT(start, recorded.size() / 2) << "nothing reached the default sink";
  }
  PulseRecorder moved;
  ASSERT_TRUE(moved.Start(second.Monitor(), &why)) << why;
  ASSERT_EQ(std::system((std::string("pactl set-default-sink ") + SecondSink::kName).c_str()), 0);
  const size_t start = AwaitLoudFrames(moved, 22050, &recorded);
  if (!userSink.empty()) setenv("PULSE_SINK", userSink.c_str(), 1);
  ASSERT_LT(start, recorded.size() / 2) << "the stream stayed on the old default";
  EXPECT_NEAR(EstimateFrequency(Frames(recorded, start + 4410, 17640), 1), 300.0, 2.0);
}

TEST_F(PulseSink, RefusesASinkThatDoesNotExist) {
  setenv("PULSEWELL_AUDIO", "pulse:no_such_sink", 1);
  HWAVEOUT device = nullptr;
  EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, nullptr, 0, 0), MMSYSERR_NODRIVER);
  EXPECT_THAT(LastWaveOutputError(), ::testing::HasSubstr("no sink named no_such_sink"));
}

// The stream as the desktop's sound settings list it: the program, its icon and desktop entry,
// the role, and what plays, renamed as the preset changes; silent, it rests corked.
TEST_F(PulseSink, NamesItsStreamAndRestsCorked) {
  setenv("PULSEWELL_AUDIO", "pulse", 1);
  SetWaveOutputIdentity({"Pulsewell", "pulsewell", "pulsewell"});
  SetWaveOutputTitle("Deep Relaxation (60m)");
  PulseTone playing;
  ASSERT_NO_FATAL_FAILURE(playing.Start());
  const auto listed = [](const std::string& text) {
    return ::pulsewell::test::WaitUntil([&text] {
      return CommandOutput("pactl list sink-inputs").find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(listed("media.name = \"Deep Relaxation (60m)\""));
  const std::string properties = CommandOutput("pactl list sink-inputs");
  EXPECT_THAT(properties, ::testing::HasSubstr("application.name = \"Pulsewell\""));
  EXPECT_THAT(properties, ::testing::HasSubstr("application.id = \"pulsewell\""));
  EXPECT_THAT(properties, ::testing::HasSubstr("application.icon_name = \"pulsewell\""));
  EXPECT_THAT(properties, ::testing::HasSubstr("media.role = \"music\""));
  EXPECT_THAT(properties, ::testing::HasSubstr("Corked: no"));
  SetWaveOutputTitle("Power Nap (20m)");
  EXPECT_TRUE(listed("media.name = \"Power Nap (20m)\""));
  {
    std::lock_guard lock(playing.completions.mutex);
    playing.completions.requeues = 0;
  }
  waveOutReset(playing.device);
  EXPECT_TRUE(listed("Corked: yes"));
}

}  // namespace
}  // namespace pulsewell::platform::test
