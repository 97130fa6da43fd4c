// Writes 16-bit PCM in the canonical 44-byte WAV layout: RIFF header, 16-byte "fmt " chunk,
// then the "data" chunk with the samples, nothing after them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pulsewell::samples {

struct SampleSound {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<double> samples;  // interleaved, nominally -1..1
};

// Scales the sound so that its peak is `peak` (0..1), quantises with rounding and writes it.
// Returns false when the file cannot be written.
bool WriteCanonicalWav(const std::string& path, const SampleSound& sound, double peak);

}  // namespace pulsewell::samples
