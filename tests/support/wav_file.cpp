#include "tests/support/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace pulsewell::test {

namespace {

uint32_t Le(const unsigned char* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

}  // namespace

bool ReadWav16(const std::string& path, WavAudio* audio, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    *error = path + " is not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    const size_t size = Le(chunk + 4, 4);
    const size_t body = at + 8;
    const size_t available = std::min(size, bytes.size() - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
      if (Le(chunk + 8, 2) != 1 || Le(chunk + 22, 2) != 16) {
        *error = path + " is not 16-bit PCM";
        return false;
      }
      audio->channels = static_cast<uint16_t>(Le(chunk + 10, 2));
      audio->rate = Le(chunk + 12, 4);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) break;
      audio->samples.resize(available / 2);
      for (size_t i = 0; i < audio->samples.size(); ++i)
        audio->samples[i] = static_cast<int16_t>(Le(bytes.data() + body + 2 * i, 2));
      return true;
    }
    at = body + size + (size & 1);
  }
  *error = path + " has no format or data chunk";
  return false;
}

}  // namespace pulsewell::test
