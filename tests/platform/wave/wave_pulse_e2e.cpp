// The sdl sink into a real PulseAudio server: what reaches the null sink's monitor carries
// each ear's own tone. Runs under scripts/with-services, which provides the server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/wave/wave_fixture.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/pulse_recorder.h"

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

TEST(SdlSinkThroughPulseAudio, EachEarCarriesItsOwnFrequency) {
  std::string why;
  const std::string monitor = PulseMonitorFromEnvironment(&why);
  ASSERT_FALSE(monitor.empty()) << why;
  setenv("PULSEWELL_AUDIO", "sdl", 1);
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);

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
  Sleep(500);  // the sink's own buffer and the server's latency still hold the end
  const std::vector<int16_t> recorded = recorder.Stop();
  ShutdownWaveOutput();

  const size_t start = FirstLoudFrame(recorded);
  ASSERT_LT(start + 4 * 44100, recorded.size() / 2) << "too little sound reached the monitor";
  const std::vector<int16_t> steady = Frames(recorded, start + 22050, 3 * 44100);
  EXPECT_NEAR(EstimateFrequency(steady, 0), 441.0, 1.0);
  EXPECT_NEAR(EstimateFrequency(steady, 1), 300.0, 1.0);
  EXPECT_LT(ToneAmplitude(steady, 0, 300.0), 0.01);  // no crosstalk between the ears
  EXPECT_LT(ToneAmplitude(steady, 1, 441.0), 0.01);
  EXPECT_GT(ToneAmplitude(steady, 0, 441.0), 0.4);
}

}  // namespace
}  // namespace pulsewell::platform::test
