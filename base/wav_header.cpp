/*
 * Fills the header field by field at fixed offsets, deriving the frame size and byte rate from the
 * channel count and sample rate.
 */
#include "base/wav_header.h"

#include <cstring>

#include "base/byte_order.h"

namespace pulsewell {

void WriteWavHeader(uint8_t (&header)[kWavHeaderBytes], uint16_t channels, uint32_t rate,
                    uint32_t dataBytes) {
  const auto frameBytes = static_cast<uint16_t>(channels * 2);
  std::memcpy(header, "RIFF", 4);
  // Counts everything after the first 8 bytes: 1000 data bytes give 1036. Above kMaxWavDataBytes
  // the sum wraps.
  WriteLe32(header + kWavRiffSizeOffset, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  WriteLe32(header + 16, 16);
  WriteLe16(header + 20, 1);  // PCM
  WriteLe16(header + 22, channels);
  WriteLe32(header + 24, rate);
  WriteLe32(header + 28, rate * frameBytes);
  WriteLe16(header + 32, frameBytes);
  WriteLe16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  WriteLe32(header + kWavDataSizeOffset, dataBytes);
}

}  // namespace pulsewell
