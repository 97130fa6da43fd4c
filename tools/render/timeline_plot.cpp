/*
 * Draws one preset's timeline as an SVG string. DescribeTimeline supplies the segments and cues,
 * PanelsFor then settles which curves each panel carries, and only after that can the picture's
 * height and scales be worked out. SeriesValue is the one source of curve values: Peak reads it to
 * scale a panel and Points reads it to draw, so scale and curves agree. Drawing order is stacking
 * order in SVG, so boundaries go first, panels and the time axis next, and cue markers last.
 */
#include "tools/render/timeline_plot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/svg_writer.h"
#include "tools/render/timeline.h"

namespace pulsewell::render {

namespace {

constexpr double kWidth = 1000;
constexpr double kLeft = 70;    // room for the value labels
constexpr double kRight = 890;  // room for the legend beyond the last minute
constexpr double kTitleHeight = 64;
constexpr double kAxisHeight = 44;
constexpr int kMostValueSteps = 5;    // per panel
constexpr int kMostMinuteSteps = 15;  // on the time axis
const char* const kFont = "DejaVu Sans, Verdana, sans-serif";

// What a palette adds to a plot: a further voice's carrier, beat, level or spin width, a
// colour, or the cue mix.
enum class Extra { None, VoiceCarrier, VoiceBeat, VoiceLevel, VoiceWidth, Pink, White, CueMix };

// One curve and its legend entry. The id becomes the polyline's data-series value, which scripts
// look up, while the label is only the text shown in the legend.
struct Series {
  Quantity quantity;
  std::string id;
  std::string label;
  const char* colour;
  // Must not be null, since drawing reads its first character to tell dashed from solid.
  const char* dash;  // stroke-dasharray, or "" for a solid line
  // Anything but None makes SeriesValue ignore the quantity, so series built for palette data
  // carry a quantity only to fill the field.
  Extra extra = Extra::None;
  size_t voice = 0;  // of a further voice, from 0
};

// A strip of the picture with its own value scale, starting from 0 at its bottom edge. The height
// is a minimum until PanelsFor has fitted it to the legend.
struct Panel {
  const char* title;
  double height;
  std::vector<Series> series;
  double fixedTop;  // 0: chosen from the data
};

// The value of `series` a fraction of the way through `segment`; nullopt where the segment
// has no such voice (its line breaks there).
std::optional<double> SeriesValue(const TimelineSegment& segment, const Series& series,
                                  double fraction) {
  auto lerp = [fraction](double start, double end) { return start + (end - start) * fraction; };
  const SegmentPalette* palette = segment.palette;
  // Two switches: this one settles the series that need no voice, and whatever falls through is a
  // voice series that needs the palette checked first.
  switch (series.extra) {
    case Extra::None:
      return ValueAt(*segment.def, series.quantity, fraction);
    case Extra::Pink:
      // A plain segment has no pink noise, so the curve runs along 0 there instead of breaking.
      // The same holds for white noise.
      return palette == nullptr ? 0.0 : lerp(palette->pinkStart, palette->pinkEnd);
    case Extra::White:
      return palette == nullptr ? 0.0 : lerp(palette->whiteStart, palette->whiteEnd);
    case Extra::CueMix:
      // Without a palette the mix is 1, not 0. PanelsFor treats 1 as the neutral value too, and
      // adds this curve only when some palette departs from it.
      return palette == nullptr ? 1.0 : lerp(palette->mixStart, palette->mixEnd);
    default:
      break;
  }
  // Guards the indexing below: segments may have different numbers of voices, and a series exists
  // for the largest number found.
  if (palette == nullptr || series.voice >= palette->voices.size()) return std::nullopt;
  const VoiceDef& voice = palette->voices[series.voice];
  const bool spin = voice.kind == VoiceKind::kSpin;
  switch (series.extra) {
    case Extra::VoiceCarrier:
      // A spin has no carrier curve, and below, other kinds have no width curve. Whether a value
      // exists depends on the segment and series alone, not on the fraction, so a segment's start
      // and end are present or absent together.
      if (spin) return std::nullopt;
      return lerp(voice.carrierStartHz, voice.carrierEndHz);
    case Extra::VoiceLevel:
      return lerp(voice.levelStart, voice.levelEnd);
    case Extra::VoiceWidth:
      if (!spin) return std::nullopt;
      return lerp(voice.widthStartUs, voice.widthEndUs);
    default:
      break;
  }
  // Only VoiceBeat gets this far. Tones and bells have no beat to plot, so their line breaks.
  if (voice.kind == VoiceKind::kTone || voice.kind == VoiceKind::kBell) return std::nullopt;
  // A spin's negative beat swings the other way first: its rate is what the panel shows.
  if (spin) return std::abs(lerp(voice.beatStartHz, voice.beatEndHz));
  return lerp(voice.beatStartHz, voice.beatEndHz);
}

// Colours for the further voices, after the own voice's.
const char* const kVoiceColours[] = {"#e377c2", "#17becf", "#bcbd22", "#8c564b",
                                     "#ff7f0e", "#9467bd", "#2ca02c", "#7f7f7f"};
// Legend row height, used both to size the panels and to step down the rows when drawing, so the
// two stay in agreement.
constexpr double kLegendLine = 16;

// PanelsFor addresses these by position: 0 for carriers, 1 for beats, 2 for levels. Reordering
// them would send the added curves to the wrong panels.
const Panel kPanels[] = {
    {"Frequency (Hz)",
     250,
     {{Quantity::LeftEar, "left", "left ear", "#d62728", ""},
      {Quantity::RightEar, "right", "right ear", "#1f77b4", ""},
      {Quantity::Carrier, "carrier", "carrier", "#555555", "6 4"}},
     0},
    {"Beat (Hz)", 130, {{Quantity::Beat, "beat", "beat", "#7b3fa0", ""}}, 0},
    {"Level",
     130,
     {{Quantity::ToneLevel, "tone", "tone", "#2a9d3a", ""},
      {Quantity::NoiseLevel, "noise", "brown noise", "#b5651d", "6 3"}},
     1.0},
};
constexpr double kPanelGap = 18;

// A round step that divides `span` into at most `most` intervals; 1 for a span of 0 (a panel
// whose values are all 0, such as the beat of a plain tone).
double NiceStep(double span, int most) {
  // Written as a negation so that NaN is caught along with 0 and negatives. Without this line a
  // span of 0 or infinity would make the loop below compare NaN for ever and never return.
  if (!(span > 0) || !std::isfinite(span)) return 1.0;
  // Starts at the power of ten at or below the ideal step and tries 1, 2 and 5 times it, then the
  // next decade. For a span of 216 and at most 5 intervals the ideal is 43.2, so 10 and 20 are
  // rejected and 50 is returned, giving 4.32 intervals.
  for (double scale = std::pow(10.0, std::floor(std::log10(span / most)));; scale *= 10) {
    for (double step : {1.0, 2.0, 5.0}) {
      if (span / (step * scale) <= most) return step * scale;
    }
  }
}

// How many steps from 0 reach `top` (a multiple of `step` up to rounding), at most `most`.
int TickCount(double top, double step, int most) {
  // The small addition keeps the last tick when division lands just under a whole number: 0.3 /
  // 0.1 comes out slightly below 3 and would otherwise give 2.
  return std::clamp(static_cast<int>(std::floor(top / step + 1e-9)), 0, most);
}

// The highest value a panel has to show, never below 0. It looks at the same start and end values
// that Points draws, so no plotted point lies above it; unplayed segments and absent voices don't
// count.
double Peak(const Timeline& timeline, const Panel& panel) {
  double peak = 0;
  for (const TimelineSegment& segment : timeline.segments) {
    if (!segment.played) continue;
    for (const Series& series : panel.series) {
      for (const double fraction : {0.0, segment.endFraction}) {
        peak = std::max(peak, SeriesValue(segment, series, fraction).value_or(0.0));
      }
    }
  }
  return peak;
}

// The points of one curve, a run per stretch of segments that have it: each played segment's
// start and end value, so the polyline passes through every boundary (and shows a jump where
// one segment does not start where the last one ended).
std::vector<std::string> Points(const Timeline& timeline, const Series& series, double minutesToX,
                                double valueToY, double bottom) {
  // Begins with one empty run to append to. A voice present in segments 1, 2 and 4 yields two
  // runs, of four points and two.
  std::vector<std::string> runs(1);
  for (const TimelineSegment& segment : timeline.segments) {
    if (!segment.played) continue;
    const std::optional<double> startValue = SeriesValue(segment, series, 0);
    const std::optional<double> endValue = SeriesValue(segment, series, segment.endFraction);
    if (!startValue || !endValue) {
      // A new run is opened only if the current one has points, so leading or consecutive gaps
      // leave no empty runs behind.
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    for (const auto& [seconds, value] :
         {std::pair{segment.startSeconds, *startValue}, std::pair{segment.endSeconds, *endValue}}) {
      std::string& points = runs.back();
      if (!points.empty()) points += ' ';
      // SVG's y grows downwards, so values are subtracted from the panel's bottom. In a 10-minute
      // preset, 300 seconds falls at x = 70 + 5 * 82 = 480.
      points += SvgWriter::Number(kLeft + seconds / 60.0 * minutesToX) + "," +
                SvgWriter::Number(bottom - value * valueToY);
    }
  }
  // Drops the run left open by a trailing gap. A series with no values at all returns an empty
  // list, and no polyline is drawn for it.
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

// The panels for `timeline`: the built-ins' three, with a line for each further voice's
// carrier, beat and level and for pink and white noise where the timeline has them, each
// panel tall enough for its legend.
std::vector<Panel> PanelsFor(const Timeline& timeline) {
  // A copy, because the shared table is constant and each timeline adds its own series and
  // heights.
  std::vector<Panel> panels(std::begin(kPanels), std::end(kPanels));
  size_t voices = 0;
  bool pink = false;
  bool white = false;
  bool mix = false;
  std::vector<bool> spins;  // per voice position: a spin somewhere
  for (const TimelineSegment& segment : timeline.segments) {
    if (segment.palette == nullptr) continue;
    const SegmentPalette& palette = *segment.palette;
    voices = std::max(voices, palette.voices.size());
    pink = pink || palette.pinkStart != 0 || palette.pinkEnd != 0;
    white = white || palette.whiteStart != 0 || palette.whiteEnd != 0;
    mix = mix || palette.mixStart != 1 || palette.mixEnd != 1;
    // Grows but never shrinks, so marks from earlier segments survive a segment with fewer voices.
    // After the loop its size equals the voice count, which makes the lookup by voice below valid.
    spins.resize(std::max(spins.size(), palette.voices.size()), false);
    for (size_t v = 0; v < palette.voices.size(); ++v) {
      if (palette.voices[v].kind == VoiceKind::kSpin) spins[v] = true;
    }
  }
  // The spins' widths get a panel of their own, after the levels.
  if (std::find(spins.begin(), spins.end(), true) != spins.end()) {
    // Has to be added before the voices are handled: it becomes panel 3, which the width series
    // below are appended to.
    panels.push_back({"Spin width (\u00b5s)", 130, {}, 0});
  }
  for (size_t v = 0; v < voices; ++v) {
    const std::string n = std::to_string(v + 1);
    // Colours repeat after eight voices. The ninth takes the first colour again and is told apart
    // by its dashes.
    const char* colour = kVoiceColours[v % std::size(kVoiceColours)];
    const char* dash = v < std::size(kVoiceColours) ? "" : "2 2";
    panels[0].series.push_back({Quantity::Carrier, "voice" + n + "-carrier", "voice " + n, colour,
                                dash, Extra::VoiceCarrier, v});
    panels[1].series.push_back(
        {Quantity::Beat, "voice" + n + "-beat", "voice " + n, colour, dash, Extra::VoiceBeat, v});
    panels[2].series.push_back({Quantity::ToneLevel, "voice" + n + "-level", "voice " + n, colour,
                                dash, Extra::VoiceLevel, v});
    // True only if the width panel was added above, so index 3 exists here.
    if (spins[v]) {
      panels[3].series.push_back({Quantity::ToneLevel, "voice" + n + "-width", "voice " + n, colour,
                                  dash, Extra::VoiceWidth, v});
    }
  }
  if (pink) {
    panels[2].series.push_back(
        {Quantity::NoiseLevel, "pink", "pink noise", "#f08080", "6 3", Extra::Pink, 0});
  }
  if (white) {
    panels[2].series.push_back(
        {Quantity::NoiseLevel, "white", "white noise", "#999999", "6 3", Extra::White, 0});
  }
  if (mix) {
    panels[2].series.push_back(
        {Quantity::NoiseLevel, "cue-mix", "cue mix", "#e08a00", "2 3", Extra::CueMix, 0});
  }
  // Runs last, when the series counts are final. Seven rows need 12 + 7 * 16 = 124 and fit the
  // beat panel's 130; an eighth raises it to 140.
  for (Panel& panel : panels) {
    panel.height =
        std::max(panel.height, 12 + kLegendLine * static_cast<double>(panel.series.size()));
  }
  return panels;
}

// Negative counts mean endless repetition; 0 and 1 both read as "once", and 3 reads as "3×".
std::string LoopText(int32_t loopCount) {
  if (loopCount < 0) return "repeats";
  return loopCount <= 1 ? "once" : std::to_string(loopCount) + "\u00d7";
}

}  // namespace

std::string TimelinePlotSvg(int presetIndex) {
  const Timeline timeline = DescribeTimeline(presetIndex);
  const double minutes = timeline.durationSeconds / 60.0;
  // Pixels per minute: 820 pixels of plot width over the duration, so 82 for ten minutes.
  const double minutesToX = (kRight - kLeft) / minutes;
  // Needed before the writer is created, because the document height it is given depends on the
  // panels' final heights.
  const std::vector<Panel> panels = PanelsFor(timeline);

  double panelsHeight = 0;
  for (const Panel& panel : panels) panelsHeight += panel.height + kPanelGap;
  const double height = kTitleHeight + panelsHeight + kAxisHeight;
  const double plotTop = kTitleHeight;
  // Each panel adds a gap after it, so the last gap is taken off to end at the last panel's edge.
  // The three basic panels add up to 564 with gaps, putting this at 610 in a picture 672 high.
  const double plotBottom = kTitleHeight + panelsHeight - kPanelGap;

  SvgWriter svg(kWidth, height);
  svg.Element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  svg.Open("g", {{"font-family", kFont}, {"font-size", "12"}, {"fill", "#222222"}});
  svg.Text(timeline.name + " \u2014 " + FormatClock(timeline.durationSeconds),
           {{"x", SvgWriter::Number(kWidth / 2)},
            {"y", "28"},
            {"text-anchor", "middle"},
            {"font-size", "20"},
            {"font-weight", "bold"},
            {"class", "title"}});

  // Segment boundaries, under everything else.
  svg.Open("g", {{"class", "boundaries"}, {"stroke", "#c8c8c8"}, {"stroke-dasharray", "3 3"}});
  // Starts at 1 because the first segment's start is no boundary between segments.
  for (size_t i = 1; i < timeline.segments.size(); ++i) {
    // Stopping at the first unplayed segment relies on the segments being in time order.
    if (!timeline.segments[i].played) break;
    const std::string x =
        SvgWriter::Number(kLeft + timeline.segments[i].startSeconds / 60.0 * minutesToX);
    svg.Element("line", {{"x1", x},
                         {"x2", x},
                         {"y1", SvgWriter::Number(plotTop)},
                         {"y2", SvgWriter::Number(plotBottom)}});
  }
  svg.Close();

  double top = plotTop;
  for (const Panel& panel : panels) {
    const double bottom = top + panel.height;
    // Leaves 8% of headroom above the highest value when the scale comes from the data.
    const double peak = panel.fixedTop > 0 ? panel.fixedTop : Peak(timeline, panel) * 1.08;
    const double valueStep = NiceStep(peak, kMostValueSteps);
    // Rounds up to a whole number of steps so the top edge is a grid line. A peak of 200 becomes
    // 216, the step 50 and the top 250. The minimum of one step keeps an all-zero panel from
    // getting a top of 0, which the next line divides by.
    const double valueTop = panel.fixedTop > 0
                                ? panel.fixedTop
                                : std::max(1.0, std::ceil(peak / valueStep)) * valueStep;
    const double valueToY = panel.height / valueTop;

    svg.Open("g", {{"class", "panel"},
                   {"data-t0", "0"},
                   {"data-t1", SvgWriter::Number(minutes)},
                   {"data-x0", SvgWriter::Number(kLeft)},
                   {"data-x1", SvgWriter::Number(kRight)},
                   {"data-v0", "0"},
                   {"data-v1", SvgWriter::Number(valueTop)},
                   {"data-y0", SvgWriter::Number(bottom)},
                   {"data-y1", SvgWriter::Number(top)}});
    // The title is rotated about its own anchor point, so the same y has to appear in both the
    // position and the transform.
    const std::string middle = SvgWriter::Number(top + panel.height / 2);
    svg.Text(panel.title, {{"x", "20"},
                           {"y", middle},
                           {"text-anchor", "middle"},
                           {"transform", "rotate(-90 20 " + middle + ")"},
                           {"font-weight", "bold"}});
    const int valueTicks = TickCount(valueTop, valueStep, kMostValueSteps);
    // Includes 0, so n steps give n + 1 lines; the level panel, with steps of 0.2 up to 1, gets
    // six.
    for (int tick = 0; tick <= valueTicks; ++tick) {
      const double value = tick * valueStep;
      const std::string y = SvgWriter::Number(bottom - value * valueToY);
      svg.Element("line", {{"x1", SvgWriter::Number(kLeft)},
                           {"x2", SvgWriter::Number(kRight)},
                           {"y1", y},
                           {"y2", y},
                           {"stroke", value == 0 ? "#888888" : "#ececec"}});
      svg.Text(FormatNumber(value), {{"x", SvgWriter::Number(kLeft - 6)},
                                     {"y", SvgWriter::Number(bottom - value * valueToY + 4)},
                                     {"text-anchor", "end"}});
    }
    svg.Element("rect", {{"x", SvgWriter::Number(kLeft)},
                         {"y", SvgWriter::Number(top)},
                         {"width", SvgWriter::Number(kRight - kLeft)},
                         {"height", SvgWriter::Number(panel.height)},
                         {"fill", "none"},
                         {"stroke", "#888888"}});

    double legendY = top + 12;
    for (const Series& series : panel.series) {
      for (const std::string& points : Points(timeline, series, minutesToX, valueToY, bottom)) {
        // The fill must be switched off explicitly: the outer group's dark fill is inherited, and
        // SVG would fill the area under an open polyline.
        SvgAttributes line = {{"class", "series"},   {"data-series", series.id},
                              {"fill", "none"},      {"stroke", series.colour},
                              {"stroke-width", "2"}, {"stroke-linejoin", "round"},
                              {"points", points}};
        if (*series.dash) line.push_back({"stroke-dasharray", series.dash});
        svg.Element("polyline", line);
      }

      // Outside the loop over runs, so a curve broken into several pieces still gets a single
      // legend entry.
      SvgAttributes key = {{"x1", SvgWriter::Number(kRight + 8)},
                           {"x2", SvgWriter::Number(kRight + 28)},
                           {"y1", SvgWriter::Number(legendY - 4)},
                           {"y2", SvgWriter::Number(legendY - 4)},
                           {"stroke", series.colour},
                           {"stroke-width", "2"}};
      if (*series.dash) key.push_back({"stroke-dasharray", series.dash});
      svg.Element("line", key);
      svg.Text(series.label, {{"x", SvgWriter::Number(kRight + 32)},
                              {"y", SvgWriter::Number(legendY)},
                              {"font-size", "11"}});
      legendY += kLegendLine;
    }
    svg.Close();
    top = bottom + kPanelGap;
  }

  // The time axis.
  const double minuteStep = NiceStep(minutes, kMostMinuteSteps);
  svg.Open("g", {{"class", "time-axis"}, {"text-anchor", "middle"}});
  // The last label may fall short of the right edge: 32 minutes gets steps of 5, so labels end at
  // 30 while the axis runs on to 32.
  const int minuteTicks = TickCount(minutes, minuteStep, kMostMinuteSteps);
  for (int tick = 0; tick <= minuteTicks; ++tick) {
    const double minute = tick * minuteStep;
    const std::string x = SvgWriter::Number(kLeft + minute * minutesToX);
    svg.Element("line", {{"x1", x},
                         {"x2", x},
                         {"y1", SvgWriter::Number(plotBottom)},
                         {"y2", SvgWriter::Number(plotBottom + 5)},
                         {"stroke", "#888888"}});
    svg.Text(FormatNumber(minute), {{"x", x}, {"y", SvgWriter::Number(plotBottom + 18)}});
  }
  svg.Text("time (minutes)", {{"x", SvgWriter::Number((kLeft + kRight) / 2)},
                              {"y", SvgWriter::Number(plotBottom + 36)}});
  svg.Close();

  // Cue starts, over the panels, labelled above the first one.
  svg.Open("g", {{"class", "cues"}, {"font-size", "11"}});
  for (const TimelineCue& cue : timeline.cues) {
    // Skips just this cue and goes on, so the cues need not be in time order.
    if (cue.startSeconds >= timeline.durationSeconds) continue;  // never starts
    const double x = kLeft + cue.startSeconds / 60.0 * minutesToX;
    svg.Element("line", {{"x1", SvgWriter::Number(x)},
                         {"x2", SvgWriter::Number(x)},
                         {"y1", SvgWriter::Number(plotTop - 4)},
                         {"y2", SvgWriter::Number(plotBottom)},
                         {"stroke", "#e08a00"},
                         {"stroke-width", "1.5"}});
    svg.Element("polygon",
                {{"points", SvgWriter::Number(x - 5) + "," + SvgWriter::Number(plotTop - 10) + " " +
                                SvgWriter::Number(x + 5) + "," + SvgWriter::Number(plotTop - 10) +
                                " " + SvgWriter::Number(x) + "," + SvgWriter::Number(plotTop - 2)},
                 {"fill", "#e08a00"}});
    // Within 160 pixels of the right edge the label is placed left of its marker and anchored at
    // its end, so it extends back over the plot. In a 10-minute preset this applies to a cue at
    // 490 seconds (x about 740) but not at 480 (x = 726).
    const bool nearRightEdge = x > kRight - 160;
    svg.Text(cue.fileName + " at " + FormatClock(cue.startSeconds) + ", " + LoopText(cue.loopCount),
             {{"class", "cue"},
              {"x", SvgWriter::Number(nearRightEdge ? x - 8 : x + 8)},
              {"y", SvgWriter::Number(plotTop - 4)},
              {"text-anchor", nearRightEdge ? "end" : "start"}});
  }
  svg.Close();
  return svg.Finish();
}

}  // namespace pulsewell::render
