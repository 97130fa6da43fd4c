/*
 * Lays out a preset as a timeline: its segments end to end with start and end times, cut where the
 * preset ends, and its cues under the names to display. It also computes a segment's quantities at
 * any point along it and formats times and numbers as text. The timeline's segments point at the
 * shelf's definitions and palettes without copying them, so a timeline is usable only while that
 * data stays in place.
 */
#include "tools/render/timeline.h"

#include <cstdio>
#include <cstring>

#include "presets/clock_text.h"
#include "tools/render/render_presets.h"

namespace pulsewell::render {

// Every quantity runs linearly from the segment's start (fraction 0) to its end (fraction 1). The
// fraction is not clamped, so a value outside that range extrapolates.
double ValueAt(const SegmentDef& segment, Quantity quantity, double fraction) {
  auto lerp = [fraction](double start, double end) { return start + (end - start) * fraction; };
  const double carrier = lerp(segment.carrierStartHz, segment.carrierEndHz);
  const double beat = lerp(segment.beatStartHz, segment.beatEndHz);
  switch (quantity) {
    case Quantity::Carrier:
      return carrier;
    case Quantity::Beat:
      return beat;
    case Quantity::LeftEar:
      // The beat is split evenly around the carrier: a carrier of 200 Hz with a beat of 10 Hz
      // gives 205 Hz left and 195 Hz right.
      return carrier + beat / 2;
    case Quantity::RightEar:
      return carrier - beat / 2;
    case Quantity::ToneLevel:
      return lerp(segment.toneLevelStart, segment.toneLevelEnd);
    case Quantity::NoiseLevel:
      return lerp(segment.noiseLevelStart, segment.noiseLevelEnd);
  }
  return 0.0;
}

namespace {

std::string BareName(const char* fileName) {
  if (fileName == nullptr) return {};
  const char* slash = std::strrchr(fileName, '/');
  return slash == nullptr ? fileName : slash + 1;
}

}  // namespace

Timeline DescribeTimeline(int index) {
  const PresetShelf& shelf = RenderShelf();
  const PresetRecord entry = shelf.Record(index);
  const UserPreset* user = shelf.User(index);
  Timeline timeline;
  timeline.index = index;
  timeline.name = shelf.Name(index);
  timeline.durationSeconds = entry.durationSeconds;
  timeline.fadeInSeconds = entry.fadeInSeconds;
  timeline.fadeOutSeconds = entry.fadeOutSeconds;

  int32_t start = 0;
  for (int i = 0; i < entry.segmentCount; ++i) {
    const SegmentDef& def = entry.segments[i];
    TimelineSegment segment;
    segment.def = &def;
    if (entry.palettes != nullptr && !entry.palettes[i].IsPlain()) {
      segment.palette = &entry.palettes[i];
    }
    segment.startSeconds = start;
    segment.played = start < entry.durationSeconds;
    const int32_t end = start + def.durationSeconds;
    // The preset ends inside this segment. In a 600 s preset, a 400 s segment starting at 400 ends
    // at 600 with endFraction 200 / 400 = 0.5, the point its ramps get to. The division cannot be
    // by zero, as a segment that starts before the end and finishes after it has a positive
    // length. An unplayed segment keeps its full span.
    if (end > entry.durationSeconds && segment.played) {
      segment.endSeconds = entry.durationSeconds;
      segment.endFraction =
          static_cast<double>(entry.durationSeconds - start) / def.durationSeconds;
    } else {
      segment.endSeconds = end;
    }
    timeline.segments.push_back(segment);
    // Moves on by the full length even after a cut, so whatever follows a cut segment starts past
    // the end and is marked as not played.
    start = end;
  }

  for (int i = 0; i < entry.cueCount; ++i) {
    const CueDef& def = entry.cues[i];
    // A user's cue as the file names it; a built-in's by its bare name.
    const std::string name = user != nullptr ? user->cueNames[i] : BareName(def.fileName);
    timeline.cues.push_back(
        {def.startSeconds, def.loopCount, name, def.volume, def.crossfadeSeconds});
  }
  return timeline;
}

std::string FormatClock(int64_t seconds) {
  return ClockText(seconds);
}

std::string FormatNumber(double value) {
  char text[32];
  // Six significant digits without trailing zeros: 0.25 stays "0.25" and a third becomes
  // "0.333333". A negative zero would print as "-0", so its sign is dropped.
  std::snprintf(text, sizeof text, "%.6g", value);
  return std::strcmp(text, "-0") == 0 ? "0" : text;
}

}  // namespace pulsewell::render
