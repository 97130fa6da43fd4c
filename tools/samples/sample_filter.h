// Second-order filters for the sample synthesis (direct form I, double precision).
#pragma once

#include <cmath>
#include <vector>

namespace pulsewell::samples {

class Biquad {
 public:
  static Biquad LowPass(double rate, double hz, double q) { return Make(rate, hz, q, false); }
  static Biquad HighPass(double rate, double hz, double q) { return Make(rate, hz, q, true); }

  double Process(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

 private:
  static Biquad Make(double rate, double hz, double q, bool high) {
    const double w = 2.0 * M_PI * hz / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad f;
    f.b1 = (high ? -(1.0 + c) : (1.0 - c)) / a0;
    f.b0 = f.b2 = (high ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
  }

  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Filters a loop as if it repeated forever: the filters run over it twice and the second pass
// is kept, so the end flows into the start without a seam.
template <typename Filter>
std::vector<double> FilterLoop(const std::vector<double>& loop, Filter filter) {
  std::vector<double> out(loop.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < loop.size(); ++i) out[i] = filter(loop[i]);
  }
  return out;
}

}  // namespace pulsewell::samples
