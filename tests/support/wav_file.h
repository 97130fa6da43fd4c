// Reads 16-bit PCM WAV files for the tests through libsndfile, apart from the program's own
// readers: any chunk order, any extra chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pulsewell::test {

struct WavAudio {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// False (with *error set) when the file is missing, malformed or not 16-bit PCM.
bool ReadWav16(const std::string& path, WavAudio* audio, std::string* error);

}  // namespace pulsewell::test
