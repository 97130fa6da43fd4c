/*
 * Scales a sound to a wanted peak, rounds it to 16-bit integers in memory and hands the whole
 * block to libsndfile in one write.
 */
#include "tools/samples/sample_wav.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace pulsewell::samples {

bool WriteCanonicalWav(const std::string& path, const SampleSound& sound, double peak) {
  double loudest = 0.0;
  for (double s : sound.samples) loudest = std::max(loudest, std::fabs(s));
  // Silence or an empty sound gets gain 0, which avoids dividing by zero.
  const double gain = loudest > 0.0 ? peak / loudest : 0.0;
  std::vector<int16_t> quantised(sound.samples.size());
  for (size_t i = 0; i < quantised.size(); ++i) {
    // With loudest 2.0 and peak 0.5 the gain is 0.25, so that sample becomes 16383.5 and rounds to
    // 16384.
    const long q = std::lround(std::clamp(sound.samples[i] * gain, -1.0, 1.0) * 32767.0);
    quantised[i] = static_cast<int16_t>(q);
  }

  // A seekable file in 16-bit PCM, with no chunk but "fmt " and "data": libsndfile writes the
  // canonical layout.
  SF_INFO info{};
  info.samplerate = static_cast<int>(sound.rate);
  info.channels = sound.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const auto count = static_cast<sf_count_t>(quantised.size());
  const bool written = sf_write_short(file, quantised.data(), count) == count;
  // Closing comes first so that the file is released even after a short write.
  return sf_close(file) == 0 && written;
}

}  // namespace pulsewell::samples
