#include "tools/render/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "tools/render/timeline.h"

namespace pulsewell::render {

namespace {

constexpr size_t kBarWidth = 28;
constexpr size_t kShortestBar = 10;
constexpr int kDefaultColumns = 80;

std::string Bar(double fraction, size_t width) {
  const auto filled = static_cast<size_t>(fraction * static_cast<double>(width));
  std::string bar(width + 2, '.');
  bar.front() = '[';
  bar.back() = ']';
  bar.replace(1, filled, filled, '#');
  return bar;
}

// Columns of the terminal behind `stream`, or a common width when it cannot tell.
int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace

std::string ProgressLine(double done, double total, double wallSeconds, int columns) {
  const double fraction = total > 0 ? std::fmin(done / total, 1.0) : 1.0;
  char text[96];
  std::snprintf(text, sizeof text, " %3d%%  %s / %s", static_cast<int>(fraction * 100),
                FormatClock(static_cast<int64_t>(done)).c_str(),
                FormatClock(static_cast<int64_t>(total)).c_str());
  const std::string times = text;
  std::string rate;
  if (wallSeconds > 0 && done > 0) {
    const double speed = done / wallSeconds;
    const double left = (total - done) / speed;
    std::snprintf(text, sizeof text, "  %.0fx real time  %s left", speed,
                  FormatClock(static_cast<int64_t>(std::ceil(left))).c_str());
    rate = text;
  }
  // The last column stays free: writing into it makes some terminals wrap at once. What does
  // not fit goes, least useful first: the speed, then bar length, then the bar.
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  const size_t fixed = kBarWidth + 2 + times.size();
  if (fixed + rate.size() <= room) return Bar(fraction, kBarWidth) + times + rate;
  if (fixed <= room) return Bar(fraction, kBarWidth) + times;
  if (room >= kShortestBar + 2 + times.size()) {
    return Bar(fraction, room - 2 - times.size()) + times;
  }
  const std::string bare = times.substr(times.find_first_not_of(' '));
  return bare.substr(0, std::min(bare.size(), room));
}

ProgressBar::ProgressBar(std::FILE* out, double seconds, bool shown)
    : stream(out), totalSeconds(seconds), enabled(shown) {}

void ProgressBar::Update(double doneSeconds) {
  if (!enabled) return;
  const Clock::time_point now = Clock::now();
  if (drawn && doneSeconds < totalSeconds && now - lastDraw < std::chrono::milliseconds(100)) {
    return;
  }
  lastDraw = now;
  drawn = true;
  const double wall = std::chrono::duration<double>(now - start).count();
  // The width is asked at every draw: the window may be resized during a render.
  const std::string line = ProgressLine(doneSeconds, totalSeconds, wall, TerminalColumns(stream));
  std::fprintf(stream, "\r%s\x1b[K", line.c_str());
  std::fflush(stream);
}

void ProgressBar::Finish() {
  if (!enabled || !drawn) return;
  std::fputs("\r\x1b[K", stream);
  std::fflush(stream);
  drawn = false;
}

}  // namespace pulsewell::render
