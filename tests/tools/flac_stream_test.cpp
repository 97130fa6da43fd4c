// The FLAC pieces the parallel writer assembles by hand: the MD5, frame renumbering and the
// stream header, each checked against an independent reading of the format.
#include "tools/render/flac_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/flac_decode.h"
#include "tools/render/flac_writer.h"
#include "tools/render/md5.h"

namespace pulsewell::render {
namespace {

// Checks the hand-assembled parts of a FLAC file against outside references: MD5 digests against
// known hex strings, renumbered frames against their CRCs and a separate reader of the coded
// number, and the stream header against libFLAC's decoder. The renumbering test first writes a
// real two-frame file with FlacWriter and cuts out the second frame, so it also relies on the
// writer and on the frame sizes that DecodeFlac measures.
std::string Hex(const Md5::Digest& digest) {
  std::string hex;
  for (const uint8_t byte : digest) {
    // Two hex digits and the terminating null that snprintf adds.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    hex += two;
  }
  return hex;
}

// Known digests, fed whole and in pieces that straddle the 64-byte blocks.
TEST(Md5, KnownDigestsHoweverTheBytesArrive) {
  struct Case {
    std::string text;
    const char* digest;
  };
  // The lengths 55 and 56 sit on either side of MD5's padding limit: 55 bytes, the 0x80 byte and
  // the 8-byte length fill one 64-byte block exactly, while 56 bytes spill into a second.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const Case& c : cases) {
    Md5 whole;
    whole.Update(c.text.data(), c.text.size());
    EXPECT_EQ(Hex(whole.Finish()), c.digest) << c.text.size() << " bytes whole";
    Md5 pieces;
    // Piece sizes run 1, 4, 13, 40, 20, 61, 83 and so on; the + 1 keeps a step from being zero,
    // which would loop forever. The empty text skips the loop, so Finish is also tried without an
    // Update.
    for (size_t at = 0, step = 1; at < c.text.size(); at += step, step = step * 3 % 101 + 1) {
      pieces.Update(c.text.data() + at, std::min(step, c.text.size() - at));
    }
    EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.text.size() << " bytes in pieces";
  }
}

// A real frame from libFLAC, renumbered across every change of the coded number's length:
// the header's CRC-8 and the frame's CRC-16 check out (a CRC over data and its own CRC is
// 0), the number reads back, and the rest of the frame is untouched.
TEST(FlacFrame, RenumberingRecodesTheNumberAndBothCrcs) {
  test::ScratchDirectory scratch;
  const std::filesystem::path path = scratch.Path() / "two.flac";
  // Two channels times two whole blocks, so that the file has exactly two frames.
  std::vector<int16_t> pcm(2 * 2 * FlacWriter::kBlockFrames);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 7919 % 20011);
  FlacWriter writer;
  ASSERT_TRUE(writer.Open(path.string(), 2 * FlacWriter::kBlockFrames, 1));
  ASSERT_TRUE(writer.Write(pcm.data(), pcm.size() / 2));
  ASSERT_TRUE(writer.Finish() && writer.Commit()) << writer.Error();
  const test::DecodedFlac decoded = test::DecodeFlac(path);
  ASSERT_EQ(decoded.frameBytes.size(), 2u);
  const std::string file = test::ReadText(path);
  // Nothing follows the last frame in the file, so its start is the file's size less its own.
  const size_t start = file.size() - decoded.frameBytes[1];  // the second frame: number 1
  const auto* frame = reinterpret_cast<const uint8_t*>(file.data() + start);
  const size_t size = decoded.frameBytes[1];
  const size_t oldHeader = 4 + 1 + 1;  // number 1 codes in one byte; 4096 and 44.1 kHz in none

  struct Case {
    uint32_t number;
    size_t codedBytes;
  };
  // One to six bytes carry 7, 11, 16, 21, 26 and 31 bits: 127 still fits one byte, 128 needs two.
  for (const Case c : {Case{0, 1},
                       {127, 1},
                       {128, 2},
                       {2047, 2},
                       {2048, 3},
                       {65535, 3},
                       {65536, 4},
                       {(1u << 21) - 1, 4},
                       {1u << 21, 5},
                       {1u << 26, 6},
                       {(1u << 31) - 1, 6}}) {
    std::vector<uint8_t> out = {0xAA};  // appended after what is there
    const size_t written = AppendRenumberedFlacFrame(frame, size, c.number, out);
    // The old number took one byte, so only the difference is added: 128 makes the frame one byte
    // longer.
    ASSERT_EQ(written, size - 1 + c.codedBytes) << c.number;
    ASSERT_EQ(out.size(), 1 + written);
    const uint8_t* renumbered = out.data() + 1;
    // Four fixed bytes, the coded number, then the CRC-8 that closes the header.
    const size_t header = 4 + c.codedBytes + 1;
    EXPECT_EQ(FlacCrc8(renumbered, header), 0) << c.number;
    EXPECT_EQ(FlacCrc16(renumbered, written), 0) << c.number;
    const std::string asText(reinterpret_cast<const char*>(renumbered), written);
    EXPECT_EQ(test::CodedFrameNumber(asText, 0), c.number);
    EXPECT_EQ(std::vector<uint8_t>(renumbered, renumbered + 4),
              std::vector<uint8_t>(frame, frame + 4));
    // Compares what lies between the CRC-8 and the closing CRC-16, since both checksums change
    // with the number.
    EXPECT_EQ(std::vector<uint8_t>(renumbered + header, renumbered + written - 2),
              std::vector<uint8_t>(frame + oldHeader, frame + size - 2))
        << c.number;
  }
  std::vector<uint8_t> out;
  // The low bit of 0xF9 marks variable block sizes, where a header codes a sample number instead
  // of a frame number; such input is refused with 0 and nothing is appended.
  const uint8_t notAFrame[8] = {0xFF, 0xF9, 0xC9, 0x08, 0x01, 0x00, 0x00, 0x00};  // variable
  EXPECT_EQ(AppendRenumberedFlacFrame(notAFrame, sizeof notAFrame, 1, out), 0u);
  EXPECT_TRUE(out.empty());
}

// Every STREAMINFO field lands where a FLAC decoder reads it.
TEST(FlacStreamHeader, StreamInfoFieldsReadBack) {
  // The values differ byte by byte or fill their fields, so that a swapped or cut-off byte shows:
  // 0xABCDEF012 uses all 36 bits of the total.
  FlacStreamInfo info;
  info.minBlockFrames = 4096;
  info.maxBlockFrames = 4608;
  info.minFrameBytes = 0x123456;
  info.maxFrameBytes = 0xFEDCBA;
  info.sampleRate = 655350;
  info.channels = 8;
  info.bitsPerSample = 24;
  info.totalFrames = 0xABCDEF012ull;
  for (size_t i = 0; i < info.md5.size(); ++i) info.md5[i] = static_cast<uint8_t>(0xF0 + i);
  test::ScratchDirectory scratch;
  const std::filesystem::path path = scratch.Path() / "header.flac";
  const std::vector<uint8_t> header = FlacStreamHeader(info, "vendor");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(header.data(), 1, header.size(), file);
  std::fclose(file);

  // The file has no frames, so only the metadata is checked, not completeness or the MD5.
  const test::DecodedFlac decoded = test::DecodeFlac(path);
  EXPECT_EQ(decoded.info.min_blocksize, 4096u);
  EXPECT_EQ(decoded.info.max_blocksize, 4608u);
  EXPECT_EQ(decoded.info.min_framesize, 0x123456u);
  EXPECT_EQ(decoded.info.max_framesize, 0xFEDCBAu);
  EXPECT_EQ(decoded.info.sample_rate, 655350u);
  EXPECT_EQ(decoded.info.channels, 8u);
  EXPECT_EQ(decoded.info.bits_per_sample, 24u);
  EXPECT_EQ(decoded.info.total_samples, 0xABCDEF012ull);
  EXPECT_EQ(std::vector<uint8_t>(decoded.info.md5sum, decoded.info.md5sum + 16),
            std::vector<uint8_t>(info.md5.begin(), info.md5.end()));
  EXPECT_TRUE(decoded.hasVorbisComment);
  // The offset and length constants must frame exactly the bytes that FlacStreamInfoBytes gives;
  // the FLAC writer's pipe test cuts out STREAMINFO by the same constants.
  EXPECT_EQ(std::vector<uint8_t>(header.begin() + kFlacStreamInfoOffset,
                                 header.begin() + kFlacStreamInfoOffset + kFlacStreamInfoBytes),
            [&] {
              const auto bytes = FlacStreamInfoBytes(info);
              return std::vector<uint8_t>(bytes.begin(), bytes.end());
            }());
}

}  // namespace
}  // namespace pulsewell::render
