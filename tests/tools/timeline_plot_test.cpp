// The timeline plot over random valid preset files: a few hundred timelines of 1 to 29
// segments, 1 s to 24 h long, a third of them without any beat (a plain tone), and levels of
// 0. Every plot comes out with a bounded number of ticks on each axis, finite numbers and a
// bounded size: the tick loops end whatever the values.
#include "tools/render/timeline_plot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "presets/preset_file.h"
#include "presets/preset_shelf.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {
namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A preset file that the reader takes: both ears within 1 Hz to 20 kHz at every ramp end.
std::string RandomPresetText(std::mt19937& random) {
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const bool beatless = pick(0, 2) == 0;
  const bool silentLevels = pick(0, 3) == 0;
  const int segments = pick(1, 29);
  const int most = kMaxPresetSeconds / segments;
  const int longest = pick(0, 1) == 0 ? std::min(most, 600) : most;
  std::string text = "name = \"Random\"\n";
  int64_t sum = 0;
  std::string body;
  for (int s = 0; s < segments; ++s) {
    const int seconds = pick(1, longest);
    sum += seconds;
    std::string carrier[2];
    std::string beat[2];
    for (int end = 0; end < 2; ++end) {
      const double hz = uniform(1.0, 20000.0);
      const double room = 2 * std::min(hz - 1.0, 20000.0 - hz);
      carrier[end] = Number(hz);
      beat[end] = beatless ? "0" : Number(uniform(0.0, std::min(room, 40.0)));
    }
    body += "[[segment]]\nseconds = " + std::to_string(seconds) + "\ncarrier = [" + carrier[0] +
            ", " + carrier[1] + "]\nbeat = [" + beat[0] + ", " + beat[1] + "]\n";
    for (const char* level : {"tone", "noise"}) {
      const std::string value = silentLevels ? "0" : Number(uniform(0.0, 1.0));
      body += std::string(level) + " = " + value + "\n";
    }
  }
  const int64_t duration =
      pick(0, 1) == 0 ? sum : std::uniform_int_distribution<int64_t>(1, sum)(random);
  text += "duration = " + std::to_string(duration) + "\n" + body;
  for (int c = pick(0, 3); c > 0; --c) {
    text += "[[cue]]\nat = " +
            std::to_string(std::uniform_int_distribution<int64_t>(0, duration - 1)(random)) +
            "\nfile = \"chant.wav\"\n";
  }
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The part of `svg` from the group that opens with `open` to its first closing tag.
std::string Group(const std::string& svg, const std::string& open, size_t from = 0) {
  const size_t begin = svg.find(open, from);
  if (begin == std::string::npos) return {};
  return svg.substr(begin, svg.find("</g>", begin) - begin);
}

TEST(TimelinePlot, EveryRandomValidTimelineGetsBoundedAxes) {
  std::mt19937 random(20270101);
  for (int trial = 0; trial < 300; ++trial) {
    const std::string text = RandomPresetText(random);
    PresetFileResult read = ParsePresetText(text, "random.toml");
    ASSERT_NE(read.preset, nullptr) << read.errors[0] << "\n" << text;
    UserPresetList presets;
    presets.push_back(std::move(read.preset));
    SetRenderShelf(PresetShelf(std::move(presets)));

    const std::string svg = TimelinePlotSvg(kPresetCount);
    EXPECT_LT(svg.size(), 64u * 1024) << text;
    EXPECT_EQ(svg.find("nan"), std::string::npos) << text;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << text;
    size_t from = 0;
    for (int panel = 0; panel < 3; ++panel) {
      from = svg.find("<g class=\"panel\"", from + 1);
      // A tick line and label at 0, at the top, and at most four more between.
      const size_t ticks = Count(Group(svg, "<g class=\"panel\"", from), "text-anchor=\"end\"");
      EXPECT_GE(ticks, 2u) << "panel " << panel << " of\n" << text;
      EXPECT_LE(ticks, 6u) << "panel " << panel << " of\n" << text;
    }
    const size_t minuteTicks = Count(Group(svg, "<g class=\"time-axis\""), "<line");
    EXPECT_GE(minuteTicks, 2u) << text;
    EXPECT_LE(minuteTicks, 16u) << text;
  }
  SetRenderShelf(PresetShelf());
}

}  // namespace
}  // namespace pulsewell::render
