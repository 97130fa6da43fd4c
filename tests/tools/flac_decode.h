// Decodes a FLAC file for the tests with libFLAC's own decoder, which checks every CRC and
// the MD5, and reads each frame's coded number straight from the bytes.
#pragma once

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/render_process.h"

namespace pulsewell::render::test {

struct DecodedFlac {
  bool complete = false;  // reached the end of the stream
  int errors = 0;         // lost sync, bad header or CRC, as the decoder reported them
  bool md5Matches = false;
  FLAC__StreamMetadata_StreamInfo info{};
  bool hasVorbisComment = false;
  std::vector<int16_t> samples;        // interleaved stereo
  std::vector<uint32_t> codedNumbers;  // each frame header's number, as written
  std::vector<uint32_t> frameBytes;    // each frame's size
  std::vector<uint32_t> blockFrames;   // each frame's block size
};

// The number a frame header codes after its first four bytes (UTF-8's scheme, to 31 bits).
inline uint32_t CodedFrameNumber(const std::string& file, size_t frameStart) {
  const auto lead = static_cast<uint8_t>(file[frameStart + 4]);
  int more = 0;
  while (more < 6 && (lead & (0x40 >> more))) ++more;
  if (lead < 0x80) return lead;
  uint32_t number = lead & (0x3F >> more);
  for (int i = 1; i <= more; ++i) {
    number = number << 6 | (static_cast<uint8_t>(file[frameStart + 4 + i]) & 0x3F);
  }
  return number;
}

inline DecodedFlac DecodeFlac(const std::filesystem::path& path) {
  DecodedFlac decoded;
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  FLAC__stream_decoder_set_md5_checking(decoder, true);
  FLAC__stream_decoder_set_metadata_respond_all(decoder);
  const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                        const FLAC__int32* const channels[], void* client) {
    auto& into = *static_cast<DecodedFlac*>(client);
    into.blockFrames.push_back(frame->header.blocksize);
    for (uint32_t i = 0; i < frame->header.blocksize; ++i) {
      into.samples.push_back(static_cast<int16_t>(channels[0][i]));
      into.samples.push_back(static_cast<int16_t>(channels[1][i]));
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  };
  const auto metadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block,
                           void* client) {
    auto& into = *static_cast<DecodedFlac*>(client);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
      into.info = block->data.stream_info;
      // Ahead of the frames, up to a size that a test's stream could have.
      into.samples.reserve(2 * std::min<FLAC__uint64>(into.info.total_samples, 1u << 26));
    }
    if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) into.hasVorbisComment = true;
  };
  const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    ++static_cast<DecodedFlac*>(client)->errors;
  };
  if (FLAC__stream_decoder_init_file(decoder, path.c_str(), write, metadata, error, &decoded) ==
      FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    const std::string file = ReadText(path);
    FLAC__uint64 position = 0;
    bool going = FLAC__stream_decoder_process_until_end_of_metadata(decoder) &&
                 FLAC__stream_decoder_get_decode_position(decoder, &position);
    while (going) {
      const FLAC__uint64 start = position;
      going = FLAC__stream_decoder_process_single(decoder) &&
              FLAC__stream_decoder_get_decode_position(decoder, &position);
      if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) {
        decoded.complete = true;
        break;
      }
      if (going && position > start) {
        decoded.codedNumbers.push_back(CodedFrameNumber(file, start));
        decoded.frameBytes.push_back(static_cast<uint32_t>(position - start));
      }
    }
    decoded.md5Matches = FLAC__stream_decoder_finish(decoder);
  }
  FLAC__stream_decoder_delete(decoder);
  return decoded;
}

}  // namespace pulsewell::render::test
