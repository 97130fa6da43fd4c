// Band-limited single-cycle tables of the four wave shapes. Each shape has a ladder of
// tables holding ever fewer partials; an oscillator reads the richest one whose top partial
// stays below 20 kHz at its frequency, so nothing lies above the Nyquist frequency to fold
// back. Every table is scaled to a peak of 1.
//
// Threads: Prepare on the thread that hands the shape to the generator (before publishing
// it); TableFor and the tables on the audio thread afterwards (Prepare's lock orders them).
#pragma once

#include <cstdint>

#include "presets/palette_def.h"

namespace pulsewell::wave_tables {

inline constexpr int32_t kSize = 4096;  // samples per cycle; one more repeats the first

// A cycle of kSize + 1 samples, for linear interpolation without a wrap.
using Table = const float*;

// Builds the shape's tables once; cheap after the first call.
void Prepare(WaveShape wave);

// The table for an oscillator of `wave` at `hz` (the shape must have been prepared).
Table TableFor(WaveShape wave, double hz);

}  // namespace pulsewell::wave_tables
