// The played part of one catalogue entry, as the listing, --info and the plot show it: the
// segments with their start and end times, cut at the preset's duration, and the cues.
// Built from the renderer's presets (RenderShelf) alone, on the main thread; no player is
// needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presets/preset_catalogue.h"

namespace pulsewell::render {

// The quantities of a ramp. Left and right are the ear frequencies the player pushes:
// carrier + beat/2 and carrier - beat/2.
enum class Quantity { Carrier, Beat, LeftEar, RightEar, ToneLevel, NoiseLevel };

// The value of `quantity` a fraction 0..1 of the way through `segment`.
double ValueAt(const SegmentDef& segment, Quantity quantity, double fraction);

struct TimelineSegment {
  const SegmentDef* def = nullptr;
  const SegmentPalette* palette = nullptr;  // null for a plain segment
  int32_t startSeconds = 0;
  int32_t endSeconds = 0;    // cut at the preset's duration
  double endFraction = 1.0;  // how much of the segment plays: below 1 where the duration cuts it
  bool played = true;        // false for a segment that starts at or after the duration
};

struct TimelineCue {
  int32_t startSeconds = 0;
  int32_t loopCount = 0;
  std::string fileName;  // a built-in's bare name; a user preset's name as its file has it
  double volume = 0.0;
  double crossfadeSeconds = 0.0;
};

struct Timeline {
  int index = 0;
  std::string name;
  int32_t durationSeconds = 0;
  int32_t fadeInSeconds = 0;
  int32_t fadeOutSeconds = 0;
  std::vector<TimelineSegment> segments;  // every segment before the end marker
  std::vector<TimelineCue> cues;          // every cue before the end marker
};

Timeline DescribeTimeline(int index);

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatClock(int64_t seconds);

// A number in its shortest exact-looking form: 4.5, 3.07, 200, 0.
std::string FormatNumber(double value);

}  // namespace pulsewell::render
