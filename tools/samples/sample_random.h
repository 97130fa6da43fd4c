// A small seeded generator, so that the samples come out bit-identical on every build
// (the standard distributions differ between library implementations).
#pragma once

#include <cstdint>

namespace pulsewell::samples {

class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed) : state(seed) {}

  // splitmix64
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [low, high).
  double Range(double low, double high) { return low + (high - low) * Unit(); }
  // Roughly Gaussian, unit variance (sum of four uniforms).
  double Noise() { return (Unit() + Unit() + Unit() + Unit() - 2.0) * 1.7320508075688772; }

 private:
  uint64_t state;
};

}  // namespace pulsewell::samples
