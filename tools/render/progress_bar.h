// The one-line progress bar of a render on a terminal's standard error: percent, audio time
// done / total, speed as a multiple of real time, and time left, cut to the terminal's width.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace pulsewell::render {

// The bar's text for `done` of `total` audio seconds after `wallSeconds` of work, at most
// `columns` - 1 characters long, so that it never wraps and redraws in place.
std::string ProgressLine(double done, double total, double wallSeconds, int columns = 80);

class ProgressBar {
 public:
  // Draws nothing unless `enabled` (standard error is a terminal and no --quiet).
  ProgressBar(std::FILE* stream, double totalSeconds, bool enabled);

  // Redraws at most ten times a second, and always at the end.
  void Update(double doneSeconds);
  // Clears the line, so later messages start on a clean one.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  std::FILE* stream;
  double totalSeconds;
  bool enabled;
  bool drawn = false;
  Clock::time_point start = Clock::now();
  Clock::time_point lastDraw{};
};

}  // namespace pulsewell::render
