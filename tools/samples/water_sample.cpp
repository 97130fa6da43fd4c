/*
 * Builds a stereo loop from filtered noise and decaying sine bubbles. Each channel mixes common
 * noise with its own, splits it into three bands and sums them; bubbles are then added across both
 * channels before interleaving. One random generator runs through all the steps, so reordering any
 * draw changes everything after it. Filters and bubbles both wrap at kFrames, which keeps the loop
 * seamless.
 */
#include "tools/samples/water_sample.h"

#include <cmath>

#include "tools/samples/sample_filter.h"
#include "tools/samples/sample_random.h"

namespace pulsewell::samples {
namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kFrames = 6 * kRate;
constexpr double kTwoPi = 2.0 * M_PI;

double Rms(const std::vector<double>& v) {
  double sum = 0.0;
  for (double s : v) sum += s * s;
  return std::sqrt(sum / static_cast<double>(v.size()));
}

void Normalise(std::vector<double>& v) {
  const double rms = Rms(v);
  if (rms > 0.0) {
    for (double& s : v) s /= rms;
  }
}

// A level that wanders slowly but repeats exactly with the loop (whole cycles per loop).
double Breath(size_t frame, double phase) {
  const double t = static_cast<double>(frame) / static_cast<double>(kFrames);
  // The three depths add up to 0.34, so the level stays within 0.66 and 1.34 and never turns
  // negative.
  return 1.0 + 0.18 * std::sin(kTwoPi * 3.0 * t + phase) +
         0.10 * std::sin(kTwoPi * 7.0 * t + 2.1 * phase) +
         0.06 * std::sin(kTwoPi * 13.0 * t + 0.7 * phase);
}

std::vector<double> FlowChannel(const std::vector<double>& shared, SampleRandom& random,
                                double phase) {
  std::vector<double> input(kFrames);
  // The common part gives the channels a correlation of about 0.36 / (0.36 + 0.16) = 0.69: wide,
  // but still one source.
  for (size_t i = 0; i < kFrames; ++i) input[i] = 0.6 * shared[i] + 0.4 * random.Noise();

  // The lambdas capture the filters by reference, so their state carries over from FilterLoop's
  // first pass into the second.
  Biquad flowHigh = Biquad::HighPass(kRate, 260.0, 0.7);
  Biquad flowLow = Biquad::LowPass(kRate, 1900.0, 0.7);
  std::vector<double> flow =
      FilterLoop(input, [&](double x) { return flowLow.Process(flowHigh.Process(x)); });
  Biquad rumbleLow = Biquad::LowPass(kRate, 140.0, 0.8);
  std::vector<double> rumble = FilterLoop(input, [&](double x) { return rumbleLow.Process(x); });
  Biquad sprayHigh = Biquad::HighPass(kRate, 3200.0, 0.7);
  Biquad sprayLow = Biquad::LowPass(kRate, 6000.0, 0.7);
  std::vector<double> spray =
      FilterLoop(input, [&](double x) { return sprayLow.Process(sprayHigh.Process(x)); });
  // Equal RMS makes the mix weights below true relative levels, however much energy each band let
  // through.
  Normalise(flow);
  Normalise(rumble);
  Normalise(spray);

  std::vector<double> out(kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    out[i] =
        Breath(i, phase) * flow[i] + 0.45 * rumble[i] + 0.15 * Breath(i, phase + 1.3) * spray[i];
  }
  return out;
}

// A bubble rings as a damped sine whose pitch rises as it nears the surface.
void AddBubbles(std::vector<double>& left, std::vector<double>& right, SampleRandom& random) {
  std::vector<double> bubbles[2] = {std::vector<double>(kFrames), std::vector<double>(kFrames)};
  const int count = 42 * static_cast<int>(kFrames / kRate);
  for (int b = 0; b < count; ++b) {
    const size_t start = static_cast<size_t>(random.Unit() * kFrames);
    const double hz = 380.0 * std::pow(2.0, random.Range(0.0, 2.4));
    // Decay time is Q / (pi * hz): Q 20 at 1000 Hz gives about 6.4 ms.
    const double seconds = random.Range(10.0, 30.0) / (M_PI * hz);  // Q 10-30
    const double glide = random.Range(0.08, 0.3);
    const double level = 0.25 * std::pow(random.Unit(), 2.0) + 0.03;
    const double pan = random.Range(0.15, 0.85) * M_PI / 2.0;
    // After six decay times the envelope is down to about 0.0025, so the cut is inaudible.
    const size_t length = static_cast<size_t>(6.0 * seconds * kRate);
    double phase = 0.0;
    for (size_t k = 0; k < length; ++k) {
      const double t = static_cast<double>(k) / kRate;
      const double onset = std::fmin(1.0, t / 0.0008);
      const double s = level * onset * std::exp(-t / seconds) * std::sin(phase);
      // Phase is accumulated step by step so that the pitch can rise without jumps; after one
      // decay time it is hz * (1 + glide).
      phase += kTwoPi * hz * (1.0 + glide * t / seconds) / kRate;
      const size_t at = (start + k) % kFrames;  // wraps: a bubble at the end rings on at the start
      bubbles[0][at] += s * std::cos(pan);
      bubbles[1][at] += s * std::sin(pan);
    }
  }
  // One scale for both channels keeps each bubble's pan; the louder side ends at RMS 0.5.
  const double scale = 0.5 / std::fmax(Rms(bubbles[0]), Rms(bubbles[1]));
  for (size_t i = 0; i < kFrames; ++i) {
    left[i] += scale * bubbles[0][i];
    right[i] += scale * bubbles[1][i];
  }
}

}  // namespace

SampleSound SynthesiseWater() {
  SampleRandom random(0x5741544552ull);
  std::vector<double> shared(kFrames);
  for (double& s : shared) s = random.Noise();
  std::vector<double> left = FlowChannel(shared, random, 0.0);
  std::vector<double> right = FlowChannel(shared, random, 2.4);
  AddBubbles(left, right, random);

  SampleSound sound;
  sound.rate = kRate;
  sound.channels = 2;
  sound.samples.resize(2 * kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    sound.samples[2 * i] = left[i];
    sound.samples[2 * i + 1] = right[i];
  }
  return sound;
}

}  // namespace pulsewell::samples
