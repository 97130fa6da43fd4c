// Turns a read .sbg sequence into a timeline of linear ramps, the shape of a preset's segments:
// the tone-sets' channels become voices and noise levels, and the changes between tone-sets
// become fades and slides.
//
// How the format's transitions map:
// - the session runs from the first time line to the last (-L sets another length);
// - around each change-over time T the transition takes the fade time (-F, 60 s by default):
//   from T - F/2 to T + F/2, each half at most half of its period; a channel whose tone goes on
//   unchanged (same kind and frequencies) moves its level over the whole transition; with "=="
//   on both sides a channel of the same kind slides its frequencies and level; every other tone
//   fades out before T and the new one fades in after it; '<' or '>' fade through silence;
// - "->" makes the rest of the period, to the next time line, the transition;
// - the first tone-set fades in over F/2 from silence;
// - amplitudes (0 to 100) become levels 0 to 1, scaled so that a tone-set's total (the
//   background's mix/A apart) is at most 100 unless -N, and by -V.
// Times are whole seconds: F/2 is rounded to the nearest second.
//
// Any thread; no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presets/sbg_sequence.h"

namespace pulsewell::sbg {

struct Span {
  double from = 0.0;
  double to = 0.0;
};

// One voice of a segment: a tone channel of the file (Binaural, Plain, Isochronic or Spin), or
// Empty where that channel sounds nothing during the segment.
struct Voice {
  Tone::Kind kind = Tone::Kind::Empty;
  WaveShape wave = WaveShape::kSine;
  NoiseColour colour = NoiseColour::kPink;  // Spin
  Span carrierHz;
  Span beatHz;
  Span widthMicroseconds;
  Span level;
};

struct Bell {
  double carrierHz = 0.0;
  double level = 0.0;
};

struct Segment {
  int64_t seconds = 0;
  std::vector<Voice> voices;  // one per tone channel of the file, in channel order
  Span brown;
  Span pink;
  Span white;
  Span mix;                 // the background's level
  std::vector<Bell> bells;  // struck at the segment's start
};

struct Timeline {
  std::vector<Segment> segments;
  int64_t lengthSeconds = 0;
};

struct TimelineResult {
  Timeline timeline;
  std::string error;  // "" on success
};

TimelineResult LowerSequence(const Sequence& sequence, const std::string& path);

}  // namespace pulsewell::sbg
