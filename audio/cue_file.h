// Reading a cue sample the simple way: a small 8- or 16-bit PCM WAV file held whole in memory
// and played in its own format, as the program's own samples always were (other files are
// decoded while they play: cue_stream.h). Our own samples use the canonical
// 44-byte layout, but a replacement saved by a common editor may carry further chunks (LIST,
// fact, ...) before the samples, so the reader walks the chunks instead of trusting offsets.
//
// Threads: pure functions over their arguments; the CueBank calls them from LoadCues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/read_only_file.h"
#include "platform/wave/wave.h"

namespace pulsewell {

// Smallest file accepted: the canonical header alone.
inline constexpr size_t kCueHeaderBytes = 44;
// Larger files are streamed rather than read whole: no sample of ours comes near it.
inline constexpr size_t kMaxCueFileBytes = 16u * 1024u * 1024u;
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

// Reads an open file whole and parses it. On failure (unreadable, shorter than the header,
// larger than kMaxCueFileBytes, or refused by ParseCueFile) returns false, leaves `file`
// empty and sets `reason` when given ("larger than 16 MiB", ...).
bool ReadCueFile(const platform::ReadOnlyFile& opened, CueFile& file,
                 std::string* reason = nullptr);
// The same for the file at `path`, which must be a regular file: a FIFO or a device is
// refused without blocking, whenever it was put there (the open descriptor is checked).
bool ReadCueFile(const char* path, CueFile& file, std::string* reason = nullptr);

}  // namespace pulsewell
