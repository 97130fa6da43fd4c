// The nine built-in presets: static, writable records (building a Preset rewrites an entry's
// first cue file name in place). A preset's position in kPresetCatalogue is its identity
// everywhere: the main window's list, the sequencer's selection, the offline renderer.
#pragma once

#include <cstdint>

#include "presets/palette_def.h"

namespace pulsewell {

inline constexpr int kPresetCount = 9;
inline constexpr int kSegmentSlots = 30;
inline constexpr int kCueSlots = 10;
inline constexpr double kSegmentEndMarker = -1.0;  // in carrierStartHz
inline constexpr int32_t kCueEndMarker = -1;       // in startSeconds

// One linear ramp. The left ear hears carrier + beat/2, the right ear carrier - beat/2.
struct SegmentDef {
  double carrierStartHz;
  double carrierEndHz;
  double beatStartHz;
  double beatEndHz;
  int32_t durationSeconds;
  double toneLevelStart;
  double toneLevelEnd;
  double noiseLevelStart;
  double noiseLevelEnd;
};

// One sample cue. loopCount: n plays n times, 0 and 1 once, -1 until playback stops.
struct CueDef {
  int32_t startSeconds;
  int32_t loopCount;
  const char* fileName;  // bare name; after start-up the first cue holds the resolved path
  double volume;
  double crossfadeSeconds = 0.0;  // overlap of one play's end with the next one's start
};

struct PresetDef {
  int32_t durationSeconds;
  const wchar_t* description;
  SegmentDef segments[kSegmentSlots];
  CueDef cues[kCueSlots];
};

extern PresetDef kPresetCatalogue[kPresetCount];

// Cues one timeline may hold: a built-in has its kCueSlots, a user's file up to this many.
inline constexpr int kMaxCues = 100;

// One timeline as its readers see it, whether a built-in's slots (counted up to their end
// markers) or a user file's lists of any length. Refers to the storage it was made from.
struct PresetRecord {
  int32_t durationSeconds = 0;
  const wchar_t* description = nullptr;
  const SegmentDef* segments = nullptr;
  int32_t segmentCount = 0;
  CueDef* cues = nullptr;
  int32_t cueCount = 0;
  // One per segment, or null when every segment is plain (the built-ins).
  const SegmentPalette* palettes = nullptr;
  // Raised-cosine fades of the whole mix at the start and the end, in seconds.
  int32_t fadeInSeconds = 0;
  int32_t fadeOutSeconds = 0;
};

// A built-in's record, over its slots.
PresetRecord RecordOf(PresetDef& entry);

// Display names, in catalogue order; read by the main window's list and the offline renderer.
extern const char* const kPresetDisplayNames[kPresetCount];

// True for the segment slot that ends a segment list (exact comparison, as the walk requires).
inline bool IsSegmentEnd(const SegmentDef& segment) {
  return segment.carrierStartHz == kSegmentEndMarker;
}

}  // namespace pulsewell
