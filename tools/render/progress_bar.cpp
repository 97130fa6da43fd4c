#include "tools/render/progress_bar.h"

#include <cmath>

#include "tools/render/timeline.h"

namespace pulsewell::render {

namespace {
constexpr int kBarWidth = 28;
}  // namespace

std::string ProgressLine(double done, double total, double wallSeconds) {
  const double fraction = total > 0 ? std::fmin(done / total, 1.0) : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string line(kBarWidth + 2, '.');
  line.front() = '[';
  line.back() = ']';
  line.replace(1, filled, filled, '#');

  char text[96];
  std::snprintf(text, sizeof text, " %3d%%  %s / %s", static_cast<int>(fraction * 100),
                FormatClock(static_cast<int64_t>(done)).c_str(),
                FormatClock(static_cast<int64_t>(total)).c_str());
  line += text;
  if (wallSeconds > 0 && done > 0) {
    const double speed = done / wallSeconds;
    const double left = (total - done) / speed;
    std::snprintf(text, sizeof text, "  %.0fx real time  %s left", speed,
                  FormatClock(static_cast<int64_t>(std::ceil(left))).c_str());
    line += text;
  }
  return line;
}

ProgressBar::ProgressBar(std::FILE* stream, double totalSeconds, bool enabled)
    : stream(stream), totalSeconds(totalSeconds), enabled(enabled) {}

void ProgressBar::Update(double doneSeconds) {
  if (!enabled) return;
  const Clock::time_point now = Clock::now();
  if (drawn && doneSeconds < totalSeconds && now - lastDraw < std::chrono::milliseconds(100)) {
    return;
  }
  lastDraw = now;
  drawn = true;
  const double wall = std::chrono::duration<double>(now - start).count();
  std::fprintf(stream, "\r%s\x1b[K", ProgressLine(doneSeconds, totalSeconds, wall).c_str());
  std::fflush(stream);
}

void ProgressBar::Finish() {
  if (!enabled || !drawn) return;
  std::fputs("\r\x1b[K", stream);
  std::fflush(stream);
  drawn = false;
}

}  // namespace pulsewell::render
