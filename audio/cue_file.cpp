/*
 * Loads a small PCM WAV whole and finds its samples. The overload taking a path opens the file and
 * passes it to the other, which bounds the size, reads everything into one new[] buffer and has
 * ParseCueFile walk the chunks. The resulting layout holds an offset and a length, not a pointer.
 * The buffer goes to the CueFile only on success, and from then on the caller must delete[] it;
 * every refusal after the allocation frees it first.
 */
#include "audio/cue_file.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "base/byte_order.h"

namespace pulsewell {
namespace {

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr size_t kChunkHeadBytes = 8;    // id, size
constexpr size_t kPcmFormatBytes = 16;
constexpr uint16_t kFloatFormatTag = 3;
static_assert(kMaxCueFileBytes == 16u << 20, "the refusal names the limit");

bool IdIs(const uint8_t* p, const char (&id)[5]) {
  return std::memcmp(p, id, 4) == 0;
}

// The format of the samples, or "" with `reason` set when the device could not play them.
bool ReadPcmFormat(const uint8_t* chunk, size_t chunkSize, platform::WAVEFORMATEX& format,
                   std::string& reason) {
  // A longer chunk is accepted and what follows its first 16 bytes is ignored.
  if (chunkSize < kPcmFormatBytes) {
    reason = "its format chunk is too short";
    return false;
  }
  format.wFormatTag = ReadLe16(chunk);
  format.nChannels = ReadLe16(chunk + 2);
  format.nSamplesPerSec = ReadLe32(chunk + 4);
  format.nBlockAlign = ReadLe16(chunk + 12);
  format.wBitsPerSample = ReadLe16(chunk + 14);
  format.cbSize = 0;
  if (format.wFormatTag != platform::WAVE_FORMAT_PCM) {
    reason = format.wFormatTag == kFloatFormatTag
                 ? "floating-point samples are not supported"
                 : "format " + std::to_string(format.wFormatTag) + " is not supported (PCM only)";
    return false;
  }
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) {
    reason = std::to_string(format.wBitsPerSample) + "-bit samples are not supported";
    return false;
  }
  if (format.nChannels != 1 && format.nChannels != 2) {
    reason = std::to_string(format.nChannels) + " channels are not supported";
    return false;
  }
  if (format.nSamplesPerSec < kMinCueRate || format.nSamplesPerSec > kMaxCueRate) {
    reason = "a rate of " + std::to_string(format.nSamplesPerSec) + " Hz is not supported";
    return false;
  }
  // For 16-bit stereo this is 2 * 16 / 8 = 4. The checks above leave only 1, 2 or 4 as a match, so
  // ParseCueFile can later take a remainder by nBlockAlign without dividing by zero.
  if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) {
    reason = "its block alignment does not match its format";
    return false;
  }
  // Derived rather than trusted: editors disagree on it, the device only needs it consistent.
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return true;
}

// The result is false in every case, so callers can refuse and return in one statement; a null
// `reason` just drops the text.
bool Refuse(std::string* reason, std::string text) {
  if (reason != nullptr) *reason = std::move(text);
  return false;
}

}  // namespace

bool ParseCueFile(const uint8_t* bytes, size_t size, CueLayout& layout, std::string* reason) {
  // The minimum also keeps the two id checks below, which reach byte 11, inside the image.
  if (bytes == nullptr || size < kCueHeaderBytes)
    return Refuse(reason, "shorter than a WAV header");
  if (!IdIs(bytes, "RIFF") || !IdIs(bytes + 8, "WAVE")) return Refuse(reason, "not a WAV file");

  // The RIFF size is ignored: writers that stream often leave it wrong; the image's end rules.
  platform::WAVEFORMATEX format = {};
  bool haveFormat = false;
  std::string formatReason;
  size_t at = kRiffHeaderBytes;
  // `at` stays below `size`: it starts at 12 with at least 44 bytes present and advances only when
  // the padded body is smaller than what is left. The unsigned subtraction therefore cannot wrap.
  while (size - at >= kChunkHeadBytes) {
    const uint8_t* head = bytes + at;
    const size_t bodyAt = at + kChunkHeadBytes;
    const size_t available = size - bodyAt;
    const size_t declared = ReadLe32(head + 4);
    if (IdIs(head, "data")) {
      // The frame size from the format chunk is needed to cut the samples to whole frames, so the
      // order matters.
      if (!haveFormat) return Refuse(reason, "its samples come before their format");
      // With 1000 bytes declared, 403 available and 4-byte frames, the length becomes 403 and then
      // 400. A remainder smaller than one frame becomes 0 and is refused.
      const size_t length = declared < available ? declared : available;
      layout.format = format;
      layout.dataOffset = bodyAt;
      layout.dataLength = length - length % format.nBlockAlign;
      return layout.dataLength > 0 || Refuse(reason, "it holds no samples");
    }
    // A chunk before the samples runs off the end.
    if (declared > available) return Refuse(reason, "it is cut short");
    if (IdIs(head, "fmt ")) {
      if (haveFormat) return Refuse(reason, "it has two format chunks");
      if (!ReadPcmFormat(bytes + bodyAt, declared, format, formatReason)) {
        return Refuse(reason, formatReason);
      }
      haveFormat = true;
    }
    // A 7-byte body takes up 8 bytes, a 6-byte body just 6.
    const size_t padded = declared + (declared & 1u);  // chunks are word aligned
    // No chunk can follow at or past the end. An odd-sized last chunk without its pad byte also
    // stops here, with `padded` one above `available`.
    if (padded >= available) break;
    at = bodyAt + padded;
  }
  return Refuse(reason, "it holds no samples");
}

bool ReadCueFile(const platform::ReadOnlyFile& opened, CueFile& file, std::string* reason) {
  // This overwrites the pointer without freeing it, so a CueFile that still owns an image must be
  // released before it is reused.
  file = CueFile{};
  const int64_t end = opened.Size();
  if (end < 0) return Refuse(reason, "its size cannot be read");
  if (end < static_cast<int64_t>(kCueHeaderBytes))
    return Refuse(reason, "shorter than a WAV header");
  // Negative sizes are gone by now, so the cast keeps the value; a file of exactly 16 MiB still
  // passes.
  if (static_cast<uint64_t>(end) > kMaxCueFileBytes) return Refuse(reason, "larger than 16 MiB");
  const size_t size = static_cast<size_t>(end);
  uint8_t* bytes = new (std::nothrow) uint8_t[size];
  if (bytes == nullptr) return Refuse(reason, "out of memory");
  // A file that shrank since the size was taken is parsed as far as it was read.
  std::string readError;
  const int64_t read = opened.ReadAt(0, bytes, size, &readError);
  if (read < 0) {
    delete[] bytes;
    return Refuse(reason, readError);
  }
  CueLayout layout;
  if (!ParseCueFile(bytes, static_cast<size_t>(read), layout, reason)) {
    delete[] bytes;
    return false;
  }
  file.bytes = bytes;
  file.size = static_cast<size_t>(read);
  file.layout = layout;
  return true;
}

bool ReadCueFile(const char* path, CueFile& file, std::string* reason) {
  // Emptied here as well, since the early returns below do not reach the other overload.
  file = CueFile{};
  if (path == nullptr) return Refuse(reason, "no file name");
  platform::ReadOnlyFile opened;
  std::string openError;
  if (!opened.Open(path, openError)) return Refuse(reason, openError);
  return ReadCueFile(opened, file, reason);
}

}  // namespace pulsewell
