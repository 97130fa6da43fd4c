#include "audio/cue_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace pulsewell {
namespace {

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kChunkHeadBytes = 8;    // id, size
constexpr size_t kPcmFormatBytes = 16;

uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IdIs(const uint8_t* p, const char (&id)[5]) {
  return std::memcmp(p, id, 4) == 0;
}

bool ReadPcmFormat(const uint8_t* chunk, size_t chunkSize, platform::WAVEFORMATEX& format) {
  if (chunkSize < kPcmFormatBytes) return false;
  format.wFormatTag = ReadU16(chunk);
  format.nChannels = ReadU16(chunk + 2);
  format.nSamplesPerSec = ReadU32(chunk + 4);
  format.nBlockAlign = ReadU16(chunk + 12);
  format.wBitsPerSample = ReadU16(chunk + 14);
  format.cbSize = 0;
  if (format.wFormatTag != platform::WAVE_FORMAT_PCM) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.nSamplesPerSec < kMinCueRate || format.nSamplesPerSec > kMaxCueRate) return false;
  if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return false;
  // Derived rather than trusted: editors disagree on it, the device only needs it consistent.
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return true;
}

}  // namespace

bool ParseCueFile(const uint8_t* bytes, size_t size, CueLayout& layout) {
  if (bytes == nullptr || size < kCueHeaderBytes) return false;
  if (!IdIs(bytes, "RIFF") || !IdIs(bytes + 8, "WAVE")) return false;

  // The RIFF size is ignored: writers that stream often leave it wrong; the image's end rules.
  platform::WAVEFORMATEX format = {};
  bool haveFormat = false;
  size_t at = kRiffHeaderBytes;
  while (size - at >= kChunkHeadBytes) {
    const uint8_t* head = bytes + at;
    const size_t bodyAt = at + kChunkHeadBytes;
    const size_t available = size - bodyAt;
    const size_t declared = ReadU32(head + 4);
    if (IdIs(head, "data")) {
      if (!haveFormat) return false;
      const size_t length = declared < available ? declared : available;
      layout.format = format;
      layout.dataOffset = bodyAt;
      layout.dataLength = length - length % format.nBlockAlign;
      return layout.dataLength > 0;
    }
    if (declared > available) return false;  // a chunk before the samples runs off the end
    if (IdIs(head, "fmt ")) {
      if (haveFormat || !ReadPcmFormat(bytes + bodyAt, declared, format)) return false;
      haveFormat = true;
    }
    const size_t padded = declared + (declared & 1u);  // chunks are word aligned
    if (padded >= available) break;
    at = bodyAt + padded;
  }
  return false;
}

bool ReadCueFile(const char* path, CueFile& file) {
  file = CueFile{};
  if (path == nullptr) return false;
  // Only regular files: opening a FIFO or device would block or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;

  std::FILE* stream = std::fopen(path, "rb");
  if (stream == nullptr) return false;
  long end = -1;
  if (std::fseek(stream, 0, SEEK_END) == 0) end = std::ftell(stream);
  if (end < static_cast<long>(kCueHeaderBytes) || static_cast<size_t>(end) > kMaxCueFileBytes ||
      std::fseek(stream, 0, SEEK_SET) != 0) {
    std::fclose(stream);
    return false;
  }
  const size_t size = static_cast<size_t>(end);
  uint8_t* bytes = new (std::nothrow) uint8_t[size];
  if (bytes == nullptr) {
    std::fclose(stream);
    return false;
  }
  // A file that shrank since the size was taken is parsed as far as it was read.
  const size_t read = std::fread(bytes, 1, size, stream);
  std::fclose(stream);

  CueLayout layout;
  if (!ParseCueFile(bytes, read, layout)) {
    delete[] bytes;
    return false;
  }
  file.bytes = bytes;
  file.size = read;
  file.layout = layout;
  return true;
}

}  // namespace pulsewell
