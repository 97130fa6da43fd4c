/*
 * Loads a whole 16-bit WAV file through libsndfile, keeping its channels interleaved.
 */
#include "tests/support/wav_file.h"

#include <sndfile.h>

namespace pulsewell::test {

bool ReadWav16(const std::string& path, WavAudio* audio, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    *error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Checked explicitly because libsndfile would otherwise convert other formats to 16 bits without
  // complaint.
  if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV ||
      (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) {
    sf_close(file);
    *error = path + " is not 16-bit PCM";
    return false;
  }
  audio->rate = static_cast<uint32_t>(info.samplerate);
  audio->channels = static_cast<uint16_t>(info.channels);
  audio->samples.resize(static_cast<size_t>(info.frames * info.channels));
  const sf_count_t read = sf_readf_short(file, audio->samples.data(), info.frames);
  sf_close(file);
  // Trims the buffer to the frames actually read, which may be fewer than the header announced.
  audio->samples.resize(static_cast<size_t>(read * info.channels));
  return true;
}

}  // namespace pulsewell::test
