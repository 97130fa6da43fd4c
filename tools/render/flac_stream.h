// The parts of a FLAC stream that the parallel FLAC writer puts together itself: the stream
// header (marker, STREAMINFO, the vendor's VORBIS_COMMENT) and frames encoded apart, given
// their number in the whole stream. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pulsewell::render {

inline constexpr size_t kFlacStreamInfoBytes = 34;
inline constexpr size_t kFlacStreamInfoOffset = 8;  // after "fLaC" and its block header

struct FlacStreamInfo {
  uint32_t minBlockFrames = 0;
  uint32_t maxBlockFrames = 0;
  uint32_t minFrameBytes = 0;  // 0: not known
  uint32_t maxFrameBytes = 0;
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;
  uint64_t totalFrames = 0;
  std::array<uint8_t, 16> md5{};  // all zero: not known
};

std::array<uint8_t, kFlacStreamInfoBytes> FlacStreamInfoBytes(const FlacStreamInfo& info);

// "fLaC", the STREAMINFO block at kFlacStreamInfoOffset, then a VORBIS_COMMENT naming
// `vendor` with `comments` ("TITLE=...", each below 16 MiB).
std::vector<uint8_t> FlacStreamHeader(const FlacStreamInfo& info, const std::string& vendor,
                                      const std::vector<std::string>& comments = {});

uint8_t FlacCrc8(const uint8_t* bytes, size_t size);
uint16_t FlacCrc16(const uint8_t* bytes, size_t size);

// Appends one whole frame of a fixed-blocksize stream to `out` as frame `number` of the
// whole stream (below 2^31): the header's coded number replaced (its length may change),
// its CRC-8 and the frame's CRC-16 recomputed. The bytes appended; 0 (nothing appended)
// when `frame` does not start with a fixed-blocksize frame header.
size_t AppendRenumberedFlacFrame(const uint8_t* frame, size_t size, uint32_t number,
                                 std::vector<uint8_t>& out);

}  // namespace pulsewell::render
