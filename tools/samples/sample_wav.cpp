#include "tools/samples/sample_wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pulsewell::samples {
namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// Byte by byte: g++ 12 under -fsanitize=thread misreads a ranged insert here as an overflow.
void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

}  // namespace

bool WriteCanonicalWav(const std::string& path, const SampleSound& sound, double peak) {
  double loudest = 0.0;
  for (double s : sound.samples) loudest = std::max(loudest, std::fabs(s));
  const double gain = loudest > 0.0 ? peak / loudest : 0.0;

  const uint32_t blockAlign = sound.channels * 2u;
  const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutId(out, "RIFF");
  PutU32(out, 36 + dataBytes);
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);  // PCM
  PutU16(out, sound.channels);
  PutU32(out, sound.rate);
  PutU32(out, sound.rate * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, 16);
  PutId(out, "data");
  PutU32(out, dataBytes);
  for (double s : sound.samples) {
    const long q = std::lround(std::clamp(s * gain, -1.0, 1.0) * 32767.0);
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace pulsewell::samples
