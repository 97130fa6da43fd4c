// Reading a cue sample: a PCM WAV file held whole in memory. Our own samples use the canonical
// 44-byte layout, but a replacement saved by a common editor may carry further chunks (LIST,
// fact, ...) before the samples, so the reader walks the chunks instead of trusting offsets.
//
// Threads: pure functions over their arguments; the CueBank calls them from LoadCues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wave/wave.h"

namespace pulsewell {

// Smallest file accepted: the canonical header alone.
inline constexpr size_t kCueHeaderBytes = 44;
// Larger files are refused rather than read: no sample of ours comes near it.
inline constexpr size_t kMaxCueFileBytes = 64u * 1024u * 1024u;
inline constexpr uint32_t kMinCueRate = 8000;
inline constexpr uint32_t kMaxCueRate = 192000;

// Where the samples lie in a file image, and the format to open a device for.
struct CueLayout {
  platform::WAVEFORMATEX format = {};
  size_t dataOffset = 0;  // first sample byte
  size_t dataLength = 0;  // whole frames only, never past the end of the image
};

// Checks a file image and finds its samples: "RIFF"/"WAVE", a "fmt " chunk with PCM (tag 1),
// 8 or 16 bits, 1 or 2 channels, a rate of 8000-192000 Hz and a matching block alignment, then
// the "data" chunk (cut at the end of the image, and to whole frames). Returns false for an
// image that fails any check or holds no complete frame, with `reason` (when given) saying why
// for a user ("24-bit samples are not supported"); never reads outside [bytes, bytes+size).
bool ParseCueFile(const uint8_t* bytes, size_t size, CueLayout& layout,
                  std::string* reason = nullptr);

// A whole cue file read into memory: owner of `bytes` (allocated with new[]).
struct CueFile {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  CueLayout layout;
};

// Reads the regular file at `path` whole and parses it. On failure (missing, not a regular
// file, unreadable, shorter than the header, larger than kMaxCueFileBytes, or refused by
// ParseCueFile) returns false, leaves `file` empty and sets `reason` when given ("not a
// regular file", "larger than 64 MiB", ...). Never blocks on a FIFO or device: those are
// refused before anything opens them.
bool ReadCueFile(const char* path, CueFile& file, std::string* reason = nullptr);

}  // namespace pulsewell
