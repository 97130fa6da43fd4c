/*
 * Measures 16-bit stereo sound for the tests: the frequency, level and spectrum of one channel,
 * and the largest jump between frames. Samples are interleaved, two to a frame, and Channel scales
 * one side to the range -1 to 1 for the spectral and level functions. Those that look for tones
 * apply a Hann window first, while the RMS functions use the plain samples. Input to Fft is padded
 * with zeros to a power of two, the only lengths it handles.
 */
#include "tests/support/audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>

namespace pulsewell::test {

namespace {

using Complex = std::complex<double>;

// Radix-2 transform in place, without scaling. The length must be a power of two.
void Fft(std::vector<Complex>& data) {
  const size_t n = data.size();
  // Puts the samples in bit-reversed order. j counts up from its top bit: with n = 8, i = 1, 2, 3
  // gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  // Joins neighbouring transforms of half the length into one, doubling the length until it covers
  // all the data.
  for (size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    const Complex unit(std::cos(angle), std::sin(angle));
    for (size_t start = 0; start < n; start += length) {
      Complex w(1.0);
      for (size_t k = 0; k < length / 2; ++k) {
        const Complex even = data[start + k];
        const Complex odd = data[start + k + length / 2] * w;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
        w *= unit;
      }
    }
  }
}

// Both ends of the window are zero. A single sample divides by 1 instead of 0 and gets the weight
// 0.
std::vector<double> Hann(size_t n) {
  std::vector<double> window(n);
  for (size_t i = 0; i < n; ++i)
    window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(n > 1 ? n - 1 : 1));
  return window;
}

// |sum x[i] e^{-j 2 pi f i / rate}| by the Goertzel recurrence.
double SpectrumMagnitude(const std::vector<double>& x, double hz, double rate) {
  const double omega = 2.0 * std::numbers::pi * hz / rate;
  const double coefficient = 2.0 * std::cos(omega);
  double s1 = 0.0;
  double s2 = 0.0;
  for (double sample : x) {
    const double s0 = sample + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Only the magnitude is right, as the phase is left shifted by the length of the input. hz need
  // not fall on a bin, which the search in EstimateFrequency relies on.
  const double real = s1 - s2 * std::cos(omega);
  const double imaginary = s2 * std::sin(omega);
  return std::hypot(real, imaginary);
}

std::vector<double> Windowed(const std::vector<double>& x) {
  std::vector<double> out(x);
  const std::vector<double> window = Hann(x.size());
  for (size_t i = 0; i < x.size(); ++i) out[i] *= window[i];
  return out;
}

}  // namespace

std::vector<double> Channel(const std::vector<int16_t>& stereo, int channel) {
  std::vector<double> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + channel] / 32768.0;
  return out;
}

// Finds the strongest frequency between minHz and maxHz, first by bin and then between bins. Empty
// or silent input gives 0.
double EstimateFrequency(const std::vector<int16_t>& stereo, int channel, double minHz,
                         double maxHz, double rate) {
  const std::vector<double> x = Windowed(Channel(stereo, channel));
  if (x.empty()) return 0.0;
  size_t n = 1;
  while (n < x.size() * 2) n <<= 1;  // zero-padded twice over: bins of rate / n
  std::vector<Complex> spectrum(n);
  std::copy(x.begin(), x.end(), spectrum.begin());
  Fft(spectrum);
  const double binHz = rate / static_cast<double>(n);
  // Bin 0 is left out, so a constant offset cannot win. The limits are rounded outwards to whole
  // bins.
  const size_t first = std::max<size_t>(1, static_cast<size_t>(minHz / binHz));
  const size_t last = std::min(n / 2 - 1, static_cast<size_t>(maxHz / binHz) + 1);
  size_t peak = first;
  for (size_t k = first; k <= last; ++k)
    if (std::abs(spectrum[k]) > std::abs(spectrum[peak])) peak = k;
  if (std::abs(spectrum[peak]) == 0.0) return 0.0;
  // Golden-section search of the continuous spectrum around the peak bin.
  double low = (static_cast<double>(peak) - 1.0) * binHz;
  // The true peak lies within one bin of the strongest one. With 48000 samples at 48 kHz, n is
  // 131072 and a bin is about 0.37 Hz wide.
  double high = (static_cast<double>(peak) + 1.0) * binHz;
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = high - ratio * (high - low);
  double b = low + ratio * (high - low);
  double fa = SpectrumMagnitude(x, a, rate);
  double fb = SpectrumMagnitude(x, b, rate);
  // Each round keeps about 0.618 of the range and needs one new evaluation, because the inner
  // point that remains falls where the next round wants one. A range of 0.73 Hz takes 19 rounds.
  while (high - low > 1e-4) {
    if (fa > fb) {
      high = b;
      b = a;
      fb = fa;
      a = high - ratio * (high - low);
      fa = SpectrumMagnitude(x, a, rate);
    } else {
      low = a;
      a = b;
      fa = fb;
      b = low + ratio * (high - low);
      fb = SpectrumMagnitude(x, b, rate);
    }
  }
  return (low + high) / 2.0;
}

double ChannelRms(const std::vector<int16_t>& stereo, int channel) {
  const std::vector<double> x = Channel(stereo, channel);
  if (x.empty()) return 0.0;
  double sum = 0.0;
  for (double sample : x) sum += sample * sample;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

double ToneAmplitude(const std::vector<int16_t>& stereo, int channel, double hz, double rate) {
  const std::vector<double> x = Windowed(Channel(stereo, channel));
  if (x.empty()) return 0.0;
  // A Hann window's sum is n/2; a sine of amplitude A gives A n/4 at its frequency.
  return SpectrumMagnitude(x, hz, rate) * 4.0 / static_cast<double>(x.size());
}

double BandRms(const std::vector<int16_t>& stereo, int channel, double lowHz, double highHz,
               double rate) {
  const std::vector<double> x = Channel(stereo, channel);
  if (x.empty()) return 0.0;
  size_t n = 1;
  while (n < x.size()) n <<= 1;
  // No window here, as it would lower the measured power.
  std::vector<Complex> spectrum(n);
  std::copy(x.begin(), x.end(), spectrum.begin());
  Fft(spectrum);
  const double binHz = rate / static_cast<double>(n);
  double power = 0.0;
  for (size_t k = 1; k < n / 2; ++k) {
    const double hz = static_cast<double>(k) * binHz;
    // Doubled for the mirrored bin of negative frequency, which holds the same power in a real
    // signal. Bin 0 has no mirror and is added once below, only when the band reaches down to 0.
    if (hz >= lowHz && hz <= highHz) power += 2.0 * std::norm(spectrum[k]);
  }
  if (lowHz <= 0.0) power += std::norm(spectrum[0]);
  // Parseval over the zero-padded transform, normalised to the real samples.
  return std::sqrt(power / static_cast<double>(n) / static_cast<double>(x.size()));
}

// Sets binHz, so that element k belongs to k * binHz. Empty input gives an empty result.
std::vector<double> AmplitudeSpectrum(const std::vector<int16_t>& stereo, int channel,
                                      double& binHz, double rate) {
  const std::vector<double> x = Windowed(Channel(stereo, channel));
  size_t n = 1;
  while (n < x.size()) n <<= 1;
  std::vector<Complex> spectrum(n);
  std::copy(x.begin(), x.end(), spectrum.begin());
  Fft(spectrum);
  binHz = rate / static_cast<double>(n);
  std::vector<double> amplitude(n / 2);
  for (size_t k = 0; k < n / 2; ++k) {
    // Divided by the number of real samples, not n, since the padding adds nothing to the sum.
    amplitude[k] = std::abs(spectrum[k]) * 4.0 / static_cast<double>(x.size());
  }
  return amplitude;
}

// from and to count frames, with to left out and cut at the end of the sound.
int LargestStep(const std::vector<int16_t>& stereo, size_t from, size_t to) {
  int largest = 0;
  for (size_t i = from; i < to && i < stereo.size() / 2; ++i) {
    for (size_t c = 0; c < 2; ++c) {
      // Frame 0 is compared with silence, so a sound that starts abruptly counts as a step. Later
      // frames look one back, even to before from.
      const int before = i == 0 ? 0 : stereo[2 * i - 2 + c];
      largest = std::max(largest, std::abs(stereo[2 * i + c] - before));
    }
  }
  return largest;
}

std::vector<int16_t> Frames(const std::vector<int16_t>& stereo, size_t first, size_t count) {
  const size_t total = stereo.size() / 2;
  // first is limited before count, so total - first cannot wrap below zero, and a range past the
  // end gives fewer frames or none.
  first = std::min(first, total);
  count = std::min(count, total - first);
  return std::vector<int16_t>(stereo.begin() + 2 * first, stereo.begin() + 2 * (first + count));
}

}  // namespace pulsewell::test
