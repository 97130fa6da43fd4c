#include "audio/spin_delay.h"

#include <cmath>
#include <numbers>

namespace pulsewell {

namespace {

constexpr int32_t kHalf = SpinDelay::kTaps / 2;
// Just under the Nyquist frequency, so that the window's edge leaves the audible band flat.
constexpr double kCutoff = 0.95;
constexpr double kKaiserBeta = 8.0;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// Row r holds, tap by tap from the oldest sample read, the kernel for a delay fraction of
// r / kPhases, each row summing to 1 so that the level never depends on the fraction.
struct Kernel {
  float rows[(SpinDelay::kPhases + 1) * SpinDelay::kTaps];

  Kernel() {
    for (int32_t r = 0; r <= SpinDelay::kPhases; ++r) {
      const double fraction = static_cast<double>(r) / SpinDelay::kPhases;
      double taps[SpinDelay::kTaps];
      double sum = 0.0;
      for (int32_t k = 0; k < SpinDelay::kTaps; ++k) {
        const double x = static_cast<double>(kHalf - k) - fraction;
        const double at = kCutoff * x;
        const double sinc =
            at == 0.0 ? 1.0 : std::sin(std::numbers::pi * at) / (std::numbers::pi * at);
        const double edge = x / kHalf;
        const double window =
            edge * edge >= 1.0
                ? 0.0
                : BesselI0(kKaiserBeta * std::sqrt(1.0 - edge * edge)) / BesselI0(kKaiserBeta);
        taps[k] = sinc * window;
        sum += taps[k];
      }
      for (int32_t k = 0; k < SpinDelay::kTaps; ++k) {
        rows[r * SpinDelay::kTaps + k] = static_cast<float>(taps[k] / sum);
      }
    }
  }
};

const Kernel& SharedKernel() {
  static const Kernel kernel;
  return kernel;
}

}  // namespace

void SpinDelay::PrepareKernel() {
  SharedKernel();
}

float SpinDelay::Read(double delay) const {
  const double whole = std::floor(delay);
  const auto frames = static_cast<int32_t>(whole);
  const double phase = (delay - whole) * kPhases;
  const auto row = static_cast<int32_t>(phase);
  const auto blend = static_cast<float>(phase - row);
  const float* a = SharedKernel().rows + row * kTaps;
  const float* b = a + kTaps;
  // The oldest sample the kernel reaches, kHalf frames further back than the whole delay.
  const int32_t first = (newest - frames - kHalf + kSize) & (kSize - 1);
  const float* samples = line + first;
  float sumA = 0.0f;
  float sumB = 0.0f;
  for (int32_t k = 0; k < kTaps; ++k) {
    sumA += samples[k] * a[k];
    sumB += samples[k] * b[k];
  }
  return sumA + blend * (sumB - sumA);
}

}  // namespace pulsewell
