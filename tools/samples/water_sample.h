// "waterrunning.wav": a stream over stones, six seconds that loop without a seam. Shaped
// noise (flow, rumble, a little spray) with slowly breathing levels, and small bubbles.
#pragma once

#include "tools/samples/sample_wav.h"

namespace pulsewell::samples {

SampleSound SynthesiseWater();

}  // namespace pulsewell::samples
