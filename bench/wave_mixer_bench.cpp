// Cost of the manual mixer per second of audio: the tone stream's format alone, and with
// cue devices at other rates (resampled) and widths playing beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/wave/wave.h"
#include "platform/wave/wave_mixer.h"

namespace {

using namespace pulsewell::platform;

struct Looping {
  WAVEHDR header{};
  std::vector<char> data;
  static void Proc(HWAVEOUT device, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t) {
    if (message == WOM_DONE)
      waveOutWrite(device, reinterpret_cast<WAVEHDR*>(param1), sizeof(WAVEHDR));
  }
};

WAVEFORMATEX Pcm(uint32_t rate, uint16_t bits, uint16_t channels) {
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

void StartLooping(Looping& loop, const WAVEFORMATEX& format) {
  loop.data.resize(format.nAvgBytesPerSec / 2);
  for (size_t i = 0; i < loop.data.size(); ++i)
    loop.data[i] = static_cast<char>(std::lround(60 * std::sin(static_cast<double>(i) * 0.01)));
  loop.header.lpData = loop.data.data();
  loop.header.dwBufferLength = static_cast<uint32_t>(loop.data.size());
  HWAVEOUT device = nullptr;
  waveOutOpen(&device, WAVE_MAPPER, &format, Looping::Proc, 0, CALLBACK_FUNCTION);
  waveOutSetVolume(device, 0x9C409C40u);
  waveOutPrepareHeader(device, &loop.header, sizeof(WAVEHDR));
  waveOutWrite(device, &loop.header, sizeof(WAVEHDR));
}

// range(0): cue devices beside the tone stream (0, 1 at 22.05 kHz mono, 2 adding 48 kHz 8-bit).
void BM_MixOneSecond(benchmark::State& state) {
  UseManualMixer();
  std::vector<Looping> loops(1 + static_cast<size_t>(state.range(0)));
  const WAVEFORMATEX formats[] = {Pcm(44100, 16, 2), Pcm(22050, 16, 1), Pcm(48000, 8, 2)};
  for (size_t i = 0; i < loops.size(); ++i) StartLooping(loops[i], formats[i]);
  std::vector<int16_t> out(2048 * 2);
  for (auto _ : state) {
    for (int block = 0; block < 44100 / 2048 + 1; ++block) PullMixer(out.data(), 2048);
    benchmark::DoNotOptimize(out.data());
  }
  ShutdownWaveOutput();
  state.SetLabel("per second of audio");
}
BENCHMARK(BM_MixOneSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
