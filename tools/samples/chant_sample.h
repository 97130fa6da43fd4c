// "chant.wav": one low sung "om", about twelve seconds: a voice on G2 with a softer voice
// beside it and an undertone an octave below, its vowel moving from "o" through "u" to a
// closed-mouth hum, with slight vibrato, a soft attack and a long release.
#pragma once

#include "tools/samples/sample_wav.h"

namespace pulsewell::samples {

SampleSound SynthesiseChant();

}  // namespace pulsewell::samples
