#include "player/timeline_stepper.h"

#include <algorithm>

namespace pulsewell {

namespace {

bool HasSegment(const Preset& preset, int32_t index) {
  return index >= 0 && index < preset.segmentCount;
}

}  // namespace

TimelineStepper::TimelineStepper(const Preset& timeline)
    : preset(timeline), durationMs(timeline.durationSeconds * 1000) {
  for (int32_t s = 0; preset.palettes != nullptr && HasSegment(preset, s); ++s) {
    voiced = voiced || !preset.palettes[s].TonesPlain();
  }
}

int32_t TimelineStepper::StepCount() const {
  return durationMs > 0 ? (durationMs + kTimelineStepMs - 1) / kTimelineStepMs : 0;
}

int32_t TimelineStepper::CueStartStep(int index) const {
  if (preset.cues == nullptr || index < 0 || index >= preset.cueCount) return -1;
  const int32_t startMs = preset.cues[index].startSeconds * 1000;
  if (startMs < 0 || startMs >= durationMs || startMs % kTimelineStepMs != 0) return -1;
  return startMs / kTimelineStepMs;
}

int32_t TimelineStepper::SegmentAt(int32_t t) const {
  int32_t found = -1;
  for (int32_t s = 0; HasSegment(preset, s); ++s) {
    found = s;
    if (t < preset.segmentEndMs[s]) break;
  }
  return found;
}

int32_t TimelineStepper::FirstStepOf(int32_t segment) const {
  if (segment <= 0) return 0;
  return (preset.segmentEndMs[segment - 1] + kTimelineStepMs - 1) / kTimelineStepMs;
}

// Entering a segment overwrites every value of the ramp, so the state at a segment's first step
// depends on that segment alone: replaying from there reproduces the stepping exactly.
void TimelineStepper::Rewind(int32_t step) {
  ramp = Ramp{};
  const int32_t segment = SegmentAt(step * kTimelineStepMs);
  segmentIndex = segment < 0 ? 0 : segment;
  nextStep = segment < 0 ? 0 : FirstStepOf(segment);
  if (segment >= 0) LoadSegment();
}

void TimelineStepper::LoadSegment() {
  const SegmentDef& segment = preset.segments[segmentIndex];
  if (IsSegmentEnd(segment)) return;
  // The operands in this order, in double precision: the sound of every preset depends on
  // these exact values.
  ramp.leftHz = (segment.beatStartHz * 0.5) + segment.carrierStartHz;
  ramp.rightHz = segment.carrierStartHz - (segment.beatStartHz * 0.5);
  ramp.toneLevel = segment.toneLevelStart;
  ramp.noiseLevel = segment.noiseLevelStart;
  if (segment.durationSeconds == 0) {
    // No step falls inside a zero-length segment; it only contributes its start values.
    ramp.carrierStepHz = ramp.halfBeatStepHz = ramp.toneLevelStep = ramp.noiseLevelStep = 0.0;
    return;
  }
  // A change per second, halved for a 500 ms step; the beat halved once more, since each ear
  // moves by half of it.
  const double d = static_cast<double>(segment.durationSeconds);
  ramp.carrierStepHz = ((segment.carrierEndHz - segment.carrierStartHz) * 0.5) / d;
  ramp.halfBeatStepHz = (((segment.beatEndHz - segment.beatStartHz) * 0.5) / d) * 0.5;
  ramp.toneLevelStep = ((segment.toneLevelEnd - segment.toneLevelStart) * 0.5) / d;
  ramp.noiseLevelStep = ((segment.noiseLevelEnd - segment.noiseLevelStart) * 0.5) / d;
}

// Moves on when t has reached the current segment's end. Zero-length segments are passed
// over in the same step; after the last segment the ramps hold the values they reached.
void TimelineStepper::AdvanceSegment(int32_t t) {
  if (!HasSegment(preset, segmentIndex)) return;  // a timeline without a segment stays silent
  while (t >= preset.segmentEndMs[segmentIndex]) {
    if (!HasSegment(preset, segmentIndex + 1)) {
      ramp.carrierStepHz = ramp.halfBeatStepHz = ramp.toneLevelStep = ramp.noiseLevelStep = 0.0;
      return;
    }
    ++segmentIndex;
    LoadSegment();
  }
}

// Accumulated step by step, operands in this order (not start + n x increment): each step adds
// to the value the last one left, and a different grouping changes the low bits of the sound.
void TimelineStepper::AdvanceRamps() {
  ramp.leftHz = (ramp.carrierStepHz + ramp.halfBeatStepHz) + ramp.leftHz;
  ramp.rightHz = (ramp.rightHz - ramp.halfBeatStepHz) + ramp.carrierStepHz;
  ramp.toneLevel = ramp.toneLevel + ramp.toneLevelStep;
  ramp.noiseLevel = ramp.noiseLevelStep + ramp.noiseLevel;
}

void TimelineStepper::CollectCueStarts(int32_t t, StepValues& values) const {
  if (preset.cues == nullptr) return;
  for (int i = 0; i < preset.cueCount && i < kMaxCues; ++i) {
    const CueDef& cue = preset.cues[i];
    if (t == cue.startSeconds * 1000) {
      values.cueStarts[values.cueStartCount++] = CueStart{i, cue.loopCount};
    }
  }
}

// The further voices and the colours move in the same 500 ms steps as the segment's own
// voice, each step at its place along the segment.
void TimelineStepper::FillMix(int32_t t, StepValues& values) const {
  // Every segment of a timeline with a palette goes through the voice bank, plain ones too,
  // so that voices and colours ending at a plain segment ease out there.
  if (preset.palettes == nullptr || !HasSegment(preset, segmentIndex)) return;
  const SegmentPalette& palette = preset.palettes[segmentIndex];
  const SegmentDef& segment = preset.segments[segmentIndex];
  const int32_t startMs = segmentIndex > 0 ? preset.segmentEndMs[segmentIndex - 1] : 0;
  const double lengthMs = static_cast<double>(segment.durationSeconds) * 1000.0;
  const double along =
      lengthMs > 0.0 ? std::clamp(static_cast<double>(t - startMs) / lengthMs, 0.0, 1.0) : 0.0;
  auto at = [along](double from, double to) { return from + (to - from) * along; };

  values.cueMix = at(palette.mixStart, palette.mixEnd);
  if (!voiced) return;
  // A bell is struck on its segment's first step only.
  const bool first = t == FirstStepOf(segmentIndex) * kTimelineStepMs;
  values.plain = false;
  MixParameters& mix = values.mix;
  mix.voices[0] =
      VoiceParameters{palette.kind, palette.wave, (values.leftHz + values.rightHz) * 0.5,
                      values.leftHz - values.rightHz, values.toneLevel};
  mix.voiceCount = 1;
  for (const VoiceDef& voice : palette.voices) {
    if (mix.voiceCount == kMaxVoices) break;
    mix.voices[mix.voiceCount++] = VoiceParameters{voice.kind,
                                                   voice.wave,
                                                   at(voice.carrierStartHz, voice.carrierEndHz),
                                                   at(voice.beatStartHz, voice.beatEndHz),
                                                   at(voice.levelStart, voice.levelEnd),
                                                   at(voice.widthStartUs, voice.widthEndUs),
                                                   voice.colour,
                                                   first && voice.kind == VoiceKind::kBell};
  }
  mix.brown = values.noiseLevel;
  mix.pink = at(palette.pinkStart, palette.pinkEnd);
  mix.white = at(palette.whiteStart, palette.whiteEnd);
}

StepValues TimelineStepper::At(int32_t step) {
  StepValues values;
  if (step < 0 || step >= StepCount()) {
    values.ended = true;
    return values;
  }
  const int32_t t = step * kTimelineStepMs;
  values.stepTimeMs = t;
  if (step < nextStep || nextStep < 0 || FirstStepOf(SegmentAt(t)) > nextStep) Rewind(step);
  for (; nextStep < step; ++nextStep) {
    AdvanceSegment(nextStep * kTimelineStepMs);
    AdvanceRamps();
  }
  AdvanceSegment(t);
  values.segment = segmentIndex;
  values.leftHz = ramp.leftHz;
  values.rightHz = ramp.rightHz;
  values.toneLevel = ramp.toneLevel;
  values.noiseLevel = ramp.noiseLevel;
  CollectCueStarts(t, values);
  FillMix(t, values);
  AdvanceRamps();
  nextStep = step + 1;
  return values;
}

}  // namespace pulsewell
