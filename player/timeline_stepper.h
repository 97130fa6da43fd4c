// The timeline as a function of the step: given a preset and a step index, the values that
// step pushes (segment, ear frequencies, tone and noise levels, cue starts) and whether the run
// has ended before it. Pure arithmetic, no devices and no threads: the threaded SequencePlayer,
// the one render loop (player/session_render.h) and seeking all step through it.
//
// Threads: one stepper belongs to one thread at a time (the sequencer thread while a run plays,
// the renderer's thread in a render). The preset must outlive the stepper.
#pragma once

#include <cstdint>

#include "audio/mix_parameters.h"
#include "presets/preset.h"

namespace pulsewell {

inline constexpr int32_t kTimelineStepMs = 500;

// A cue the step starts: its slot in the cue bank and its loop count.
struct CueStart {
  int32_t slot = 0;
  int32_t loops = 0;
};

// What one step hands to the tone generator and the cue bank.
struct StepValues {
  int32_t stepTimeMs = 0;  // step index x 500
  int32_t segment = 0;     // the segment in force at this step
  double leftHz = 0.0;     // carrier + beat / 2
  double rightHz = 0.0;    // carrier - beat / 2
  double toneLevel = 0.0;
  double noiseLevel = 0.0;
  CueStart cueStarts[kMaxCues] = {};
  int32_t cueStartCount = 0;
  // A timeline with a palette (kind, shape, further voices, pink or white noise) sounds
  // through the voice bank: `mix` holds every voice, the segment's own first (from the ear
  // frequencies and tone level above), and the noises. Timelines of plain segments only
  // leave it empty and take the generator's fast path.
  bool plain = true;
  MixParameters mix;
  // The gain on every cue while this step plays (a segment's `mix`); exactly 1 unless a
  // segment says otherwise.
  double cueMix = 1.0;
  // The step time has reached the preset's duration (or the step is negative): no run plays
  // this step, and every other field is zero, as the end-of-run reset leaves the generator.
  bool ended = false;
};

class TimelineStepper {
 public:
  explicit TimelineStepper(const Preset& preset);

  // The values of step `step` (step time step x 500 ms). The next step after the last one asked
  // for costs one step's arithmetic; any other replays its segment from the segment's first
  // step, which gives the same doubles as stepping there from step 0.
  StepValues At(int32_t step);

  // Steps in a run: every step time below the duration (0 for a preset of no length).
  int32_t StepCount() const;
  // The step at which cue `index` starts, or -1 when it never does (past the end, or no cue).
  int32_t CueStartStep(int index) const;

  const Preset& RunPreset() const { return preset; }

 private:
  // The ramp of the segment in force: its current values and its increments per step.
  struct Ramp {
    double leftHz = 0.0;
    double rightHz = 0.0;
    double toneLevel = 0.0;
    double noiseLevel = 0.0;
    double carrierStepHz = 0.0;
    double halfBeatStepHz = 0.0;
    double toneLevelStep = 0.0;
    double noiseLevelStep = 0.0;
  };

  // The segment that step time t falls in (the last one past the end), and its first step.
  int32_t SegmentAt(int32_t t) const;
  int32_t FirstStepOf(int32_t segment) const;
  // Puts the cursor on the first step of the segment that `step` falls in.
  void Rewind(int32_t step);
  void LoadSegment();
  void AdvanceSegment(int32_t t);
  void AdvanceRamps();
  void CollectCueStarts(int32_t t, StepValues& values) const;
  void FillMix(int32_t t, StepValues& values) const;

  const Preset& preset;
  int32_t durationMs = 0;
  // Some segment's tones need the voice bank; a timeline whose palettes only set a cue mix
  // keeps the fast path.
  bool voiced = false;
  // The cursor: `ramp` and `segmentIndex` hold what step `nextStep` starts from, before its
  // segment check.
  int32_t nextStep = -1;
  int32_t segmentIndex = 0;
  Ramp ramp;
};

}  // namespace pulsewell
