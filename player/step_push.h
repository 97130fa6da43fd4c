// Hands one step's values to the devices, in the order every step keeps: the master volume to
// the tone generator, then to the cue bank, then the generator's parameters, then the cue
// starts. The sequencer thread and the render loop both push through here.
//
// Threads: whichever thread steps the timeline (the sequencer thread, or the renderer's).
#pragma once

#include <cstdint>

#include "audio/cue_bank.h"
#include "audio/tone_generator.h"
#include "platform/wave/wave_mixer.h"
#include "player/timeline_stepper.h"

namespace pulsewell {

// The user volume (percent) as the 16-bit master volume, in single precision on purpose: 20 %
// gives 13106, as the device always did.
uint16_t MasterVolumeFor(int32_t volumePercent);

// The fades of `preset`'s whole mix, in frames of the session (none when it has no fades).
platform::MixEnvelope EnvelopeOf(const Preset& preset);

// Builds the wave tables of every shape `preset`'s voices use, so that no step of a run
// stops to build them (once per shape and program).
void PrepareVoices(const Preset& preset);

// The step's sound alone: the plain set to the generator's fast path, a palette's to its voice
// bank. The sequencer hands a step's sound in ahead of its frame with this.
void PushTones(const StepValues& values, ToneGenerator& generator);
// The step's volumes (the master volume to the generator, then to the cue bank with the
// step's cue mix), and its cue starts: the sequencer pushes these when the step is heard.
void PushVolumes(const StepValues& values, uint16_t masterVolume, ToneGenerator& generator,
                 CueBank& cues);
void StartCues(const StepValues& values, CueBank& cues);

// All of a step, as the render loop pushes it: PushVolumes, PushTones, StartCues.
void PushStep(const StepValues& values, uint16_t masterVolume, ToneGenerator& generator,
              CueBank& cues);

}  // namespace pulsewell
