#include "presets/preset_catalogue.h"

namespace pulsewell {

namespace {
// Closes a row's segment list. The marker stands in the first field, the place of the carrier
// start, so a real segment must not start at that value. CopyRecord adds up segment ends until it
// meets this entry or has used all kSegmentSlots: Power Sleep (10m), with 60, 480, 30 and 30
// seconds, gets ends of 60000, 540000, 570000 and 600000 ms, and its remaining ends stay 0. A
// segment placed after this entry would get no end time, so new ones go before it.
constexpr SegmentDef kEnd{kSegmentEndMarker, 0, 0, 0, 0, 0, 0, 0, 0};
// Closes a cue list, or stands alone in a preset without cues. Its null file name matters in the
// first slot: BuildPreset then returns before it measures or joins a name, and DestroyPreset finds
// nothing to release. Only the first cue of a row gets a joined path. With the directory "/app/",
// Deep Meditation's first cue becomes "/app/chant.wav", while its second, at 1600, keeps
// "chant.wav" and needs the preset's sampleDirectory to be found.
constexpr CueDef kNoCue{kCueEndMarker, 0, nullptr, 0.0};
}  // namespace

// Segment fields: carrier start/end Hz, beat start/end Hz, seconds, tone start/end,
// noise start/end. Slots after the end marker are zero.
PresetDef kPresetCatalogue[kPresetCount] = {
    // 0: Accelerated Learning (30m)
    {1800,
     L"Moves from everyday beta state down to high alpha state (12Hz) for accelerated "
     L"learning.Then restores to highly alert beta state (15Hz).",
     {
         {400, 200, 15, 12, 120, 0.5, 0.5, 0.1, 0.5},
         {200, 200, 12, 12, 1440, 0.5, 0.5, 0.5, 0.5},
         {200, 300, 12, 22, 120, 0.5, 0.5, 0.5, 0.5},
         {300, 420, 22, 24, 120, 0.5, 0.0, 0.5, 0.0},
         kEnd,
     },
     {kNoCue}},
    // 1: Intense Learning (45m)
    {2700,
     L"Moves from normal beta state to two low alpha states (7 and 9Hz) for intense, "
     L"subliminal learning. Some small spikes to low beta (15Hz) are introduced every few "
     L"minutes to keep the mind active. Gently returns to normal beta state.",
     {
         {300, 300, 14, 9, 120, 0.6, 0.4, 0.1, 0.8},
         {300, 200, 9, 9, 300, 0.4, 0.4, 0.8, 0.8},
         {200, 300, 9, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 7, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 200, 7, 7, 300, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 7, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 9, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 200, 9, 9, 300, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 9, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 7, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 200, 7, 7, 300, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 7, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 9, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 200, 9, 9, 300, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 9, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 7, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 200, 7, 7, 300, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 7, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 9, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 200, 9, 9, 300, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 9, 15, 20, 0.5, 0.5, 0.8, 0.8},
         {300, 200, 15, 9, 20, 0.5, 0.5, 0.8, 0.8},
         {200, 300, 9, 14, 200, 0.5, 0.5, 0.8, 0.8},
         {300, 300, 14, 14, 60, 0.5, 0.5, 0.8, 0.8},
         kEnd,
     },
     {kNoCue}},
    // 2: Gentle Focus (15m)
    {900,
     L"Moves from theta state (7Hz) to mid beta state (18Hz), very gently, with plateaus to "
     L"allow the brain to stabilse.",
     {
         {100, 100, 7, 10, 120, 0.5, 0.3, 0.1, 0.5},
         {100, 100, 10, 10, 60, 0.3, 0.3, 0.5, 0.5},
         {100, 100, 10, 14, 120, 0.3, 0.3, 0.5, 0.5},
         {100, 100, 14, 14, 60, 0.3, 0.3, 0.5, 0.5},
         {100, 200, 14, 18, 360, 0.3, 0.3, 0.5, 0.5},
         {200, 200, 18, 18, 120, 0.3, 0.3, 0.5, 0.5},
         {200, 200, 18, 18, 60, 0.3, 0.0, 0.5, 0.0},
         kEnd,
     },
     {kNoCue}},
    // 3: Intense Focus (30m)
    {1800,
     L"Moved from mid alpha (10Hz) to high beta (22Hz) very quickly and keeps the high beta, "
     L"with occasional dips to an alert beta (14Hz) to maintain a relaxed state.",
     {
         {100, 400, 10, 22, 120, 0.3, 0.5, 0.1, 0.6},
         {400, 400, 22, 22, 345, 0.5, 0.5, 0.6, 0.6},
         {400, 350, 22, 14, 30, 0.5, 0.5, 0.6, 0.6},
         {350, 400, 14, 22, 30, 0.5, 0.5, 0.6, 0.6},
         {400, 400, 22, 22, 345, 0.5, 0.5, 0.6, 0.6},
         {400, 350, 22, 14, 30, 0.5, 0.5, 0.6, 0.6},
         {350, 400, 14, 22, 30, 0.5, 0.5, 0.6, 0.6},
         {400, 400, 22, 22, 345, 0.5, 0.5, 0.6, 0.6},
         {400, 350, 22, 14, 30, 0.5, 0.5, 0.6, 0.6},
         {350, 400, 14, 22, 30, 0.5, 0.5, 0.6, 0.6},
         {400, 400, 22, 22, 345, 0.5, 0.5, 0.6, 0.6},
         {400, 350, 22, 14, 30, 0.5, 0.5, 0.6, 0.6},
         {350, 400, 14, 22, 30, 0.5, 0.5, 0.6, 0.6},
         {400, 400, 22, 24, 60, 0.5, 0.0, 0.6, 0.0},
         kEnd,
     },
     {kNoCue}},
    // 4: Enhanced Creativity (15m)
    {900,
     L"Leaves the brain in a state of enhanced creativity, by tuning the brain to a high theta "
     L"state (6Hz), and then zapping it up to a mid alpha state (10Hz), to utilise the "
     L"creativity",
     {
         {300, 100, 14, 6, 120, 0.5, 0.5, 0.5, 0.1},
         {100, 100, 6, 6, 480, 0.5, 0.5, 0.1, 0.1},
         {100, 200, 6, 10, 120, 0.5, 0.5, 0.1, 0.5},
         {200, 200, 10, 10, 120, 0.5, 0.5, 0.5, 0.5},
         {200, 400, 10, 10, 60, 0.5, 0.0, 0.5, 0.0},
         kEnd,
     },
     {kNoCue}},
    // 5: Light Meditation (15m)
    {900,
     L"Gently takes the mind down to a low theta state (4.5Hz), where it remains until it "
     L"fades out. Includes some water samples.",
     {
         {200, 100, 12, 4.5, 120, 0.5, 0.5, 0.5, 0.5},
         {100, 50, 4.5, 4.5, 720, 0.5, 0.5, 0.5, 0.5},
         {50, 50, 4.5, 4.5, 60, 0.5, 0.0, 0.5, 0.0},
         kEnd,
     },
     {
         {10, -1, "waterrunning.wav", 0.9},
         kNoCue,
     }},
    // 6: Deep Meditation (30m)
    {1800,
     L"Takes the mind to a low theta state (4Hz), and then into a high delta state at 3.07 Hz "
     L"(the Dan Tien Frequency). Brings the user out of deep meditation into relaxed awareness "
     L"at low alpha (9Hz). Includes some tibetan chanting at the beginning and end.",
     {
         {400, 200, 12, 4.5, 120, 0.5, 0.5, 0.5, 0.5},
         {200, 200, 4.5, 4, 240, 0.5, 0.5, 0.5, 0.5},
         {200, 100, 4, 3.07, 240, 0.5, 0.5, 0.5, 0.5},
         {100, 50, 3.07, 3.07, 600, 0.5, 0.5, 0.5, 0.5},
         {50, 100, 3.07, 3.07, 240, 0.5, 0.5, 0.5, 0.5},
         {100, 200, 3.07, 9, 240, 0.5, 0.5, 0.5, 0.5},
         {200, 200, 9, 9, 120, 0.5, 0.0, 0.5, 0.0},
         kEnd,
     },
     {
         {10, 2, "chant.wav", 0.9},
         {1600, 4, "chant.wav", 0.9},
         kNoCue,
     }},
    // 7: Power Sleep (10m)
    {600,
     L"Simple power sleep to 2 Hz and back, restoring to low beta (15 Hz) for alert "
     L"refreshness.",
     {
         {300, 50, 12, 2, 60, 0.5, 0.3, 0.2, 0.5},
         {50, 50, 2, 2, 480, 0.3, 0.2, 0.5, 0.2},
         {50, 300, 2, 15, 30, 0.2, 0.5, 0.2, 0.5},
         {300, 300, 15, 15, 30, 0.5, 0.0, 0.5, 0.0},
         kEnd,
     },
     {kNoCue}},
    // 8: Power Sleep (30m)
    {1800,
     L"Deeper sleep to 4 hz, then to 2hz, then up to low beta (15Hz).",
     {
         {300, 50, 12, 4, 180, 0.6, 0.3, 0.2, 0.5},
         {50, 50, 4, 2, 1200, 0.3, 0.3, 0.5, 0.5},
         {50, 50, 2, 4, 120, 0.3, 0.5, 0.5, 0.5},
         {50, 300, 4, 15, 240, 0.5, 0.5, 0.5, 0.5},
         {300, 300, 15, 15, 60, 0.5, 0.0, 0.5, 0.0},
         kEnd,
     },
     {kNoCue}},
};

// Matches kPresetCatalogue by position, so the two arrays must be reordered together: index 6 is
// Deep Meditation in both. The minutes are plain text, not computed from durationSeconds, so
// changing a row's 1800 means editing its "(30m)" here too. For the two Power Sleep presets they
// are all that tells the names apart (600 and 1800 seconds). kPresetCount fixes the size: one name
// too many does not compile, while one too few compiles and leaves a null pointer in the last
// place.
const char* const kPresetDisplayNames[kPresetCount] = {
    "Accelerated Learning (30m)", "Intense Learning (45m)",    "Gentle Focus (15m)",
    "Intense Focus (30m)",        "Enhanced Creativity (15m)", "Light Meditation (15m)",
    "Deep Meditation (30m)",      "Power Sleep (10m)",         "Power Sleep (30m)",
};

PresetRecord RecordOf(PresetDef& entry) {
  PresetRecord record;
  record.durationSeconds = entry.durationSeconds;
  record.description = entry.description;
  record.segments = entry.segments;
  while (record.segmentCount < kSegmentSlots && !IsSegmentEnd(entry.segments[record.segmentCount]))
    ++record.segmentCount;
  record.cues = entry.cues;
  while (record.cueCount < kCueSlots && entry.cues[record.cueCount].startSeconds != kCueEndMarker)
    ++record.cueCount;
  return record;
}

}  // namespace pulsewell
