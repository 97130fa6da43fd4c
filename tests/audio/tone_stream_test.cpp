// The stream side of the ToneGenerator on the manual mixer: a buffer finishes only when the
// test pulls its frames, so the tests decide when the audio thread gets a buffer back.
#include "audio/tone_stream.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "audio/tone_device.h"
#include "audio/tone_generator.h"
#include "platform/system/system.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/wait_until.h"

namespace pulsewell {
namespace {

// The fixture below takes the class's name for the tests' names.
using Stream = ::pulsewell::ToneStream;

constexpr size_t kBufferFrames = 2048;
constexpr size_t kRingBuffers = 10;

// The tone stream's device as the layer sees it (the only device these tests open).
struct DeviceView {
  platform::HWAVEOUT handle = nullptr;
  size_t queued = 0;
  uint32_t volume = 0;
};

DeviceView ToneDevice() {
  platform::wave_detail::Layer& layer = platform::wave_detail::TheLayer();
  std::lock_guard lock(layer.mutex);
  if (layer.devices.empty()) return {};
  platform::WaveOutDevice* device = layer.devices.front();
  return {device, device->queue.Size(), device->volume};
}

// Fails the test, instead of hanging, when `ready` never holds.
template <typename Predicate>
void WaitFor(Predicate ready, const char* what) {
  ASSERT_TRUE(test::WaitUntil(ready)) << "waiting for " << what;
}

class ToneStream : public testing::Test {
 protected:
  void SetUp() override {
    platform::ClearQuit();
    platform::UseManualMixer();
  }

  void TearDown() override {
    platform::RequestQuit();
    if (audioThread.joinable()) audioThread.join();
    platform::ShutdownWaveOutput();
    platform::ClearQuit();
  }

  void StartAudioThread(uint32_t noiseSeed = 0) {
    audioThread = std::thread([this, noiseSeed] { stream.Run(noiseSeed); });
    WaitFor([] { return ToneDevice().handle != nullptr; }, "the device to open");
  }

  void WaitForFullRing() {
    WaitFor([] { return ToneDevice().queued == kRingBuffers; }, "ten queued buffers");
  }

  // Pulls `buffers` whole buffers, letting the audio thread refill the ring between pulls.
  std::vector<int16_t> PullPlaying(size_t buffers) {
    std::vector<int16_t> out(2 * kBufferFrames * buffers);
    for (size_t i = 0; i < buffers; ++i) {
      WaitForFullRing();
      platform::PullMixer(out.data() + 2 * kBufferFrames * i, kBufferFrames);
    }
    return out;
  }

  std::vector<int16_t> Pull(size_t frames) {
    std::vector<int16_t> out(2 * frames);
    platform::PullMixer(out.data(), frames);
    return out;
  }

  ToneGenerator generator;
  Stream stream{generator};
  std::thread audioThread;
};

// Without noise the stream is deterministic: it must be exactly what RenderFrames gives, so
// no buffer is lost, repeated, reordered or cut, over several turns of the ring.
TEST_F(ToneStream, PlaysExactlyTheRenderedFramesInRingOrder) {
  ToneGenerator reference;
  for (ToneGenerator* g : {&generator, &reference}) g->SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.SetMasterVolume(65535);
  generator.Start();
  StartAudioThread();
  const std::vector<int16_t> played = PullPlaying(35);

  std::vector<int16_t> expected(played.size());
  reference.RenderFrames(expected.data(), expected.size() / 2);
  ASSERT_EQ(played, expected);
  EXPECT_NEAR(test::EstimateFrequency(played, 0), 441.0, 0.1);
  EXPECT_NEAR(test::EstimateFrequency(played, 1), 300.0, 0.1);
  EXPECT_EQ(ToneDevice().queued, kRingBuffers) << "never more than the ring is queued";
}

// With the noise on and seeded alike, the live fill and RenderFrames are the same mix, frame
// for frame, however the fill is cut into blocks and buffers.
TEST_F(ToneStream, PlaysWhatRenderFramesGivesWithTheNoiseOn) {
  constexpr uint32_t kSeed = 0x5EED1234;
  ToneGenerator reference;
  for (ToneGenerator* g : {&generator, &reference}) g->SetParameters(206.0, 194.0, 0.5, 0.8);
  reference.noise.seed = kSeed;
  generator.SetMasterVolume(65535);
  generator.Start();
  StartAudioThread(kSeed);
  const std::vector<int16_t> played = PullPlaying(25);

  std::vector<int16_t> expected(played.size());
  // In odd lengths, so that no call lines up with the stream's blocks or buffers.
  for (size_t done = 0, length = 1; done < expected.size() / 2; length = length * 7 % 4099) {
    const size_t frames = std::min(length, expected.size() / 2 - done);
    reference.RenderFrames(expected.data() + 2 * done, frames);
    done += frames;
  }
  ASSERT_EQ(played, expected);

  ToneGenerator tonesOnly;
  tonesOnly.SetParameters(206.0, 194.0, 0.5, 0.0);
  std::vector<int16_t> withoutNoise(played.size());
  tonesOnly.RenderFrames(withoutNoise.data(), withoutNoise.size() / 2);
  EXPECT_NE(played, withoutNoise) << "the noise is in the mix";
}

// A run's fades: the stream gives its device the run's envelope at the run's start, so the
// live sound rises and falls on the run's own frames, as a render's does.
TEST_F(ToneStream, ARunFollowsTheEnvelopeItStartedWith) {
  const platform::MixEnvelope envelope{4410, 4410, 6 * kBufferFrames};
  ToneGenerator reference;
  for (ToneGenerator* g : {&generator, &reference}) g->SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.SetMasterVolume(65535);
  generator.SetRunEnvelope(envelope);
  generator.StartRun();
  StartAudioThread();
  const std::vector<int16_t> played = PullPlaying(8);
  std::vector<int16_t> expected(played.size());
  reference.RenderFrames(expected.data(), expected.size() / 2);
  for (size_t i = 0; i < played.size() / 2; ++i) {
    const double gain = platform::MixEnvelopeGain(envelope, i);
    ASSERT_NEAR(played[2 * i], expected[2 * i] * gain, 0.5001) << i;
    ASSERT_NEAR(played[2 * i + 1], expected[2 * i + 1] * gain, 0.5001) << i;
  }
  EXPECT_EQ(played.back(), 0) << "silent once the run's length has passed";
}

// A user who chose 0 % before the first play hears nothing, not the device's own full volume.
TEST_F(ToneStream, AZeroVolumeIsSilentFromTheFirstBuffer) {
  generator.SetParameters(441.0, 300.0, 0.5, 0.5);
  generator.SetMasterVolume(0);
  generator.Start();
  StartAudioThread();
  WaitForFullRing();
  EXPECT_EQ(ToneDevice().volume, 0u);
  const std::vector<int16_t> played = PullPlaying(3);
  EXPECT_EQ(test::ChannelRms(played, 0), 0.0);
  EXPECT_EQ(test::ChannelRms(played, 1), 0.0);
}

TEST_F(ToneStream, TheVolumeGoesToBothHalvesOnceEachChange) {
  generator.SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.SetMasterVolume(40000);
  generator.Start();
  StartAudioThread();
  WaitForFullRing();
  EXPECT_EQ(ToneDevice().volume, 0x9C409C40u);

  // The same value again sends nothing: a volume set on the device by hand stays.
  platform::waveOutSetVolume(ToneDevice().handle, 0x12345678u);
  generator.SetMasterVolume(40000);
  PullPlaying(3);
  WaitForFullRing();
  EXPECT_EQ(ToneDevice().volume, 0x12345678u);

  generator.SetMasterVolume(0x4E20);
  PullPlaying(1);
  WaitForFullRing();
  EXPECT_EQ(ToneDevice().volume, 0x4E204E20u);
  EXPECT_EQ(generator.MasterVolume(), 0x4E20);
}

// A change is not held behind the ten buffers already queued: the device has it as the call
// returns, and the mixer ramps the queued frames to it.
TEST_F(ToneStream, AVolumeChangeReachesTheDeviceAtOnce) {
  generator.SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.SetMasterVolume(40000);
  generator.Start();
  StartAudioThread();
  WaitForFullRing();
  generator.SetMasterVolume(0x4E20);
  const DeviceView device = ToneDevice();
  EXPECT_EQ(device.queued, kRingBuffers);
  EXPECT_EQ(device.volume, 0x4E204E20u);
}

// Volumes set while the audio thread applies earlier ones: the last one always arrives.
TEST_F(ToneStream, AVolumeArrivingDuringAnotherIsNotLost) {
  generator.SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.Start();
  StartAudioThread();
  std::atomic<bool> stop{false};
  std::thread setter([this, &stop] {
    while (!stop) {
      for (uint16_t volume = 1; volume <= 3000; ++volume) generator.SetMasterVolume(volume);
    }
    generator.SetMasterVolume(4321);
  });
  PullPlaying(40);
  stop = true;
  setter.join();
  PullPlaying(1);
  WaitForFullRing();
  EXPECT_EQ(ToneDevice().volume, 4321u * 65537u);
}

// After Stop the ten queued buffers still play, then the device runs dry; Start carries on
// with the same phases, so the sound joins up as if never stopped.
TEST_F(ToneStream, StopLetsTheQueuedBuffersPlayOutAndStartCarriesOn) {
  ToneGenerator reference;
  for (ToneGenerator* g : {&generator, &reference}) g->SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.SetMasterVolume(65535);
  generator.Start();
  StartAudioThread();
  std::vector<int16_t> played = PullPlaying(2);
  WaitForFullRing();
  generator.Stop();
  // The buffer after the ring is rendered only once one comes back; it must not start now.
  for (size_t i = 0; i < kRingBuffers; ++i) {
    const std::vector<int16_t> buffer = Pull(kBufferFrames);
    played.insert(played.end(), buffer.begin(), buffer.end());
  }
  // Give the audio thread time to take a returned buffer: stopped, it must leave it unqueued.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ToneDevice().queued, 0u);
  EXPECT_EQ(test::ChannelRms(Pull(kBufferFrames), 0), 0.0) << "dry after the ring";

  generator.Start();
  const std::vector<int16_t> resumed = PullPlaying(3);
  played.insert(played.end(), resumed.begin(), resumed.end());
  std::vector<int16_t> expected(played.size());
  reference.RenderFrames(expected.data(), expected.size() / 2);
  EXPECT_EQ(played, expected);
}

// A new run after a stop follows the old run's queued sound frame for frame, but as a new sound
// (other levels, so its first frame would jump): the device fades the one out and the other in
// within a few milliseconds of the seam and leaves every other frame as rendered.
TEST_F(ToneStream, ANewRunFadesInWhereTheStoppedOneEnds) {
  platform::ShutdownWaveOutput();
  platform::UseManualMixer(platform::EdgeFades::kOn);
  constexpr size_t kSeam = (2 + kRingBuffers) * kBufferFrames;
  generator.SetParameters(441.0, 300.0, 0.5, 0.0);
  generator.SetMasterVolume(65535);
  generator.StartRun();
  StartAudioThread();
  std::vector<int16_t> played = PullPlaying(2);
  WaitForFullRing();
  generator.Stop();
  generator.SetParameters(523.0, 611.0, 0.9, 0.0);
  generator.StartRun();
  const std::vector<int16_t> rest = PullPlaying(kRingBuffers + 4);
  played.insert(played.end(), rest.begin(), rest.end());

  ToneGenerator reference;
  std::vector<int16_t> expected(played.size());
  reference.SetParameters(441.0, 300.0, 0.5, 0.0);
  reference.RenderFrames(expected.data(), kSeam);
  reference.SetParameters(523.0, 611.0, 0.9, 0.0);
  reference.RenderFrames(expected.data() + 2 * kSeam, expected.size() / 2 - kSeam);

  const size_t frames = played.size() / 2;
  const int signalStep = std::max(test::LargestStep(expected, 1, kSeam),
                                  test::LargestStep(expected, kSeam + 1, frames));
  ASSERT_GT(test::LargestStep(expected, kSeam - 1, kSeam + 1), signalStep)
      << "the seam jumps unfaded";
  EXPECT_LE(test::LargestStep(played, kSeam - 882, kSeam + 882), signalStep);
  for (size_t i = 0; i < frames; ++i) {
    // The fades, 10 ms at most each side: in from silence at the start, and at the seam.
    if (i < 441 || (i + 441 > kSeam && i < kSeam + 441)) continue;
    ASSERT_EQ(played[2 * i], expected[2 * i]) << "frame " << i;
    ASSERT_EQ(played[2 * i + 1], expected[2 * i + 1]) << "frame " << i;
  }
}

TEST_F(ToneStream, QuitEndsTheAudioThreadWhetherPlayingOrStopped) {
  for (const bool playing : {true, false}) {
    ToneGenerator local;
    Stream localStream(local);
    local.SetParameters(441.0, 300.0, 0.5, 0.5);
    if (playing) local.Start();
    std::thread thread([&localStream] { localStream.Run(); });
    WaitFor([] { return ToneDevice().handle != nullptr; }, "the device to open");
    if (playing) WaitForFullRing();
    platform::RequestQuit();
    thread.join();
    EXPECT_EQ(ToneDevice().handle, nullptr) << "device closed, playing=" << playing;
    platform::ClearQuit();
  }
}

// Sanitizer runtimes have allocators of their own that a limit on the address space does not
// make fail quietly.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Makes every further allocation of the ring's size fail: blocks that large are mapped on
// their own, and the address space is capped at what the process already uses.
void CapAddressSpace() {
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

TEST(ToneStreamConstruction, ARingThatCannotBeAllocatedEndsTheProcess) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator does not fail quietly";
  EXPECT_EXIT(
      {
        ToneGenerator generator;
        CapAddressSpace();
        Stream stream(generator);
      },
      testing::ExitedWithCode(1), "^Memory allocation error\n$");
}

TEST(ToneStreamDevice, OnlyTheDoneMessageGivesABufferBack) {
  class ToneDevice device(3);
  const auto instance = reinterpret_cast<uintptr_t>(&device);
  const struct {
    uint32_t message;
    int32_t after;
  } cases[] = {{platform::WOM_OPEN, 3}, {platform::WOM_DONE, 4}, {platform::WOM_CLOSE, 4}};
  for (const auto& c : cases) {
    ToneDevice::OnDone(nullptr, c.message, instance, 0, 0);
    EXPECT_EQ(device.FreeBuffers(), c.after) << c.message;
  }
}

TEST(ToneStreamDevice, ADeviceThatCannotOpenEndsTheProcessSilently) {
  EXPECT_EXIT(
      {
        platform::ShutdownWaveOutput();
        setenv("PULSEWELL_AUDIO", "no-such-sink", 1);
        unsetenv("PULSEWELL_DEBUG");
        ToneGenerator generator;
        Stream(generator).Run();
      },
      testing::ExitedWithCode(1), "^$");
}

}  // namespace
}  // namespace pulsewell
