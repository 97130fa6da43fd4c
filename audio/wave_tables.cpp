#include "audio/wave_tables.h"

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace pulsewell::wave_tables {

namespace {

// The partial counts of the ladder: about a quarter apart, so that a table switch as the
// frequency moves drops only the top partials, all near 20 kHz.
constexpr std::array<int32_t, 36> kPartials = {
    1,  2,  3,  4,  5,   6,   7,   8,   10,  12,  14,  16,  20,  24,  28,  32,  40,  48,
    56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1000};
constexpr double kHighestPartialHz = 20000.0;
constexpr int kShapes = 4;

struct Ladder {
  std::once_flag built;
  std::vector<float> samples;  // kPartials.size() tables of kSize + 1
};

Ladder ladders[kShapes];

// The Fourier series of each shape with a peak of 1, partial h's sine amplitude.
double Amplitude(WaveShape wave, int32_t h) {
  constexpr double pi = std::numbers::pi;
  switch (wave) {
    case WaveShape::kSine:
      return h == 1 ? 1.0 : 0.0;
    case WaveShape::kSquare:
      return h % 2 == 1 ? 4.0 / (pi * h) : 0.0;
    case WaveShape::kTriangle:
      return h % 2 == 1 ? ((h / 2) % 2 == 0 ? 1.0 : -1.0) * 8.0 / (pi * pi * h * h) : 0.0;
    case WaveShape::kSawtooth:
      return (h % 2 == 1 ? 2.0 : -2.0) / (pi * h);
  }
  return 0.0;
}

void Build(WaveShape wave, Ladder& ladder) {
  std::vector<double> sine(kSize);
  for (int32_t i = 0; i < kSize; ++i) sine[i] = std::sin(2.0 * std::numbers::pi * i / kSize);
  ladder.samples.assign(kPartials.size() * (kSize + 1), 0.0f);
  std::vector<double> cycle(kSize, 0.0);
  int32_t summed = 0;
  for (size_t t = 0; t < kPartials.size(); ++t) {
    // Each table adds partials to the one before it.
    for (int32_t h = summed + 1; h <= kPartials[t]; ++h) {
      const double a = Amplitude(wave, h);
      if (a == 0.0) continue;
      for (int32_t i = 0; i < kSize; ++i) cycle[i] += a * sine[(int64_t{h} * i) % kSize];
    }
    summed = kPartials[t];
    double peak = 0.0;
    for (const double v : cycle) peak = std::max(peak, std::fabs(v));
    float* table = ladder.samples.data() + t * (kSize + 1);
    for (int32_t i = 0; i < kSize; ++i) table[i] = static_cast<float>(cycle[i] / peak);
    table[kSize] = table[0];
  }
}

}  // namespace

void Prepare(WaveShape wave) {
  Ladder& ladder = ladders[static_cast<int>(wave)];
  std::call_once(ladder.built, [&] { Build(wave, ladder); });
}

Table TableFor(WaveShape wave, double hz) {
  const Ladder& ladder = ladders[static_cast<int>(wave)];
  const double most = hz > 0.0 ? kHighestPartialHz / hz : 1e9;
  size_t t = 0;
  // A sine needs only its first table; the others climb while the next still fits.
  if (wave != WaveShape::kSine) {
    while (t + 1 < kPartials.size() && kPartials[t + 1] <= most) ++t;
  }
  return ladder.samples.data() + t * (kSize + 1);
}

}  // namespace pulsewell::wave_tables
