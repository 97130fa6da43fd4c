// The nine built-in presets: static, writable records (building a Preset rewrites an entry's
// first cue file name in place). A preset's position in kPresetCatalogue is its identity
// everywhere: the main window's list, the sequencer's selection, the offline renderer.
#pragma once

#include <cstdint>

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

// Display names, in catalogue order; read by the main window's list and the offline renderer.
extern const char* const kPresetDisplayNames[kPresetCount];

// True for the segment slot that ends a segment list (exact comparison, as the walk requires).
inline bool IsSegmentEnd(const SegmentDef& segment) {
  return segment.carrierStartHz == kSegmentEndMarker;
}

}  // namespace pulsewell
