// The mix without a device: both oscillators, the noise draw and the sum, through RenderFrames
// (the offline renderer's call, 22050 frames a step) and RenderWhileRunning (the live
// stream's fill: RenderFrames per 256-frame block, with the running flag read between
// blocks). items_per_second is frames per second on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/tone_generator.h"
#include "bench/eight_voices.h"

namespace pulsewell {
namespace {

constexpr size_t kFramesPerBuffer = 2048;

// A ramp in progress: different frequencies per ear, tones and noise both audible.
void BM_RenderFrames(benchmark::State& state) {
  ToneGenerator generator;
  generator.SetParameters(206.0, 194.0, 0.5, 0.8);
  std::vector<int16_t> buffer(2 * kFramesPerBuffer);
  for (auto _ : state) {
    generator.RenderFrames(buffer.data(), kFramesPerBuffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerBuffer));
}
BENCHMARK(BM_RenderFrames);

// The same with a parameter set arriving every buffer (the step is recomputed each time),
// which is many times more often than the 500 ms steps of a run.
void BM_RenderFramesWithParameterChanges(benchmark::State& state) {
  ToneGenerator generator;
  std::vector<int16_t> buffer(2 * kFramesPerBuffer);
  double carrier = 200.0;
  for (auto _ : state) {
    carrier = carrier < 400.0 ? carrier + 0.01 : 200.0;
    generator.SetParameters(carrier + 5.0, carrier - 5.0, 0.5, 0.8);
    generator.RenderFrames(buffer.data(), kFramesPerBuffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerBuffer));
}
BENCHMARK(BM_RenderFramesWithParameterChanges);

// One of the live stream's buffers, filled while running.
void BM_FillWhileRunning(benchmark::State& state) {
  ToneGenerator generator;
  generator.SetParameters(206.0, 194.0, 0.5, 0.8);
  generator.Start();
  std::vector<int16_t> buffer(2 * kFramesPerBuffer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator.RenderWhileRunning(buffer.data(), kFramesPerBuffer));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerBuffer));
}
BENCHMARK(BM_FillWhileRunning);

// The live fill through the voice bank: eight voices (two of each kind, mixed shapes) over
// brown, pink and white noise, against BM_FillWhileRunning's one plain pair: the audio
// thread's share of a core for a palette file against a plain one.
void BM_FillWhileRunningEightVoices(benchmark::State& state) {
  ToneGenerator generator;
  generator.SetMix(bench::EightVoices());
  generator.Start();
  std::vector<int16_t> buffer(2 * kFramesPerBuffer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator.RenderWhileRunning(buffer.data(), kFramesPerBuffer));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFramesPerBuffer));
}
BENCHMARK(BM_FillWhileRunningEightVoices);

}  // namespace
}  // namespace pulsewell

BENCHMARK_MAIN();
