// Whole-process figures of the tone stream, playing:
//  - BM_AudioPathCpuOnNullSink: the audio thread, the wave layer's real-time null sink and
//    a sequencer-like thread pushing a parameter set and the volume every 500 ms, for 30 s
//    (PULSEWELL_BENCH_SECONDS to change): process CPU time / wall time, and the C++
//    allocations made while playing. BM_AudioPathCpuOnNullSinkEightVoices: the same with
//    eight voices and three noises through the voice bank.
//  - BM_SetParametersToSink: on the manual mixer with the ring full, how many frames of the
//    old tone still reach the sink after SetParameters (to add: the sink's own buffer).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

#include "audio/tone_generator.h"
#include "audio/tone_stream.h"
#include "bench/eight_voices.h"
#include "platform/system/system.h"
#include "platform/wave/wave_mixer.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

}  // namespace

// Counting replacements of the global allocation functions. Out of line, so that the compiler
// does not pair a replaced new with std::free across an inlined call.
[[gnu::noinline]] void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace pulsewell {
namespace {

double BenchSeconds() {
  const char* value = std::getenv("PULSEWELL_BENCH_SECONDS");
  return value != nullptr ? std::atof(value) : 30.0;
}

void AudioPathCpuOnNullSink(benchmark::State& state, bool eightVoices) {
  setenv("PULSEWELL_AUDIO", "null", 1);
  platform::ClearQuit();
  ToneGenerator generator;
  auto push = [&generator, eightVoices](double carrier) {
    if (eightVoices) {
      generator.SetMix(bench::EightVoices(carrier));
    } else {
      generator.SetParameters(carrier + 6.0, carrier - 6.0, 0.5, 0.8);
    }
  };
  push(200.0);
  generator.SetMasterVolume(40000);
  generator.Start();
  ToneStream stream(generator);
  std::thread audio([&stream] { stream.Run(); });
  // The sequencer's share: one parameter set and one volume every 500 ms, a slow ramp.
  std::thread sequencer([&generator, &push] {
    for (double carrier = 200.0; !platform::QuitRequested(); carrier += 0.05) {
      generator.SetMasterVolume(40000);
      push(carrier);
      platform::Sleep(500);
    }
  });
  platform::Sleep(1000);  // past the device's opening and the first fill of the ring

  for (auto _ : state) {
    const uint64_t allocationsBefore = gAllocations.load();
    const std::clock_t cpuBefore = std::clock();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(BenchSeconds()));
    const uint64_t allocations = gAllocations.load() - allocationsBefore;
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["allocations"] = static_cast<double>(allocations);
  }
  platform::RequestQuit();
  sequencer.join();
  audio.join();
  platform::ShutdownWaveOutput();
  platform::ClearQuit();
}
void BM_AudioPathCpuOnNullSink(benchmark::State& state) {
  AudioPathCpuOnNullSink(state, false);
}
BENCHMARK(BM_AudioPathCpuOnNullSink)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_AudioPathCpuOnNullSinkEightVoices(benchmark::State& state) {
  AudioPathCpuOnNullSink(state, true);
}
BENCHMARK(BM_AudioPathCpuOnNullSinkEightVoices)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_SetParametersToSink(benchmark::State& state) {
  constexpr size_t kStep = 64;
  platform::ClearQuit();
  platform::UseManualMixer();
  ToneGenerator generator;
  ToneGenerator before;  // what the old tone would have gone on to play
  for (ToneGenerator* g : {&generator, &before}) g->SetParameters(441.0, 441.0, 0.5, 0.0);
  generator.SetMasterVolume(65535);
  generator.Start();
  ToneStream stream(generator);
  std::thread audio([&stream] { stream.Run(); });

  std::vector<int16_t> played(2 * kStep);
  std::vector<int16_t> expected(2 * kStep);
  size_t oldFrames = 0;
  for (auto _ : state) {
    // Let the ring fill (ten buffers queued), then change the tone and pull until it shows.
    platform::Sleep(200);
    generator.SetParameters(300.0, 300.0, 0.5, 0.0);
    for (bool changed = false; !changed;) {
      platform::PullMixer(played.data(), kStep);
      before.RenderFrames(expected.data(), kStep);
      for (size_t k = 0; k < kStep && !changed; ++k) {
        changed = played[2 * k] != expected[2 * k];
        if (!changed) ++oldFrames;
      }
    }
  }
  state.counters["old_tone_frames"] = static_cast<double>(oldFrames);
  state.counters["old_tone_ms"] = 1000.0 * static_cast<double>(oldFrames) / 44100.0;
  platform::RequestQuit();
  audio.join();
  platform::ShutdownWaveOutput();
  platform::ClearQuit();
}
BENCHMARK(BM_SetParametersToSink)->Iterations(1);

}  // namespace
}  // namespace pulsewell

BENCHMARK_MAIN();
