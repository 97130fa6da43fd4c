// The canonical 44-byte header of a 16-bit PCM WAV file: "RIFF", a 16-byte "fmt " chunk and
// the "data" chunk's head, with the samples to follow and nothing after them. The same bytes
// libsndfile writes for such a file when it can seek.
#pragma once

#include <cstdint>

namespace pulsewell {

inline constexpr uint32_t kWavHeaderBytes = 44;

void WriteWavHeader(uint8_t (&header)[kWavHeaderBytes], uint16_t channels, uint32_t rate,
                    uint32_t dataBytes);

// Where the two sizes sit, for a writer that rewrites them as the file grows.
inline constexpr uint32_t kWavRiffSizeOffset = 4;  // 36 + data bytes
inline constexpr uint32_t kWavDataSizeOffset = 40;

// The most sample bytes the 32-bit RIFF size (36 + data bytes) can count.
inline constexpr uint32_t kMaxWavDataBytes = UINT32_MAX - (kWavHeaderBytes - 8);

}  // namespace pulsewell
