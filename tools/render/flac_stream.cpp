#include "tools/render/flac_stream.h"

#include "base/byte_order.h"

namespace pulsewell::render {

namespace {

constexpr uint8_t kBlockStreamInfo = 0;
constexpr uint8_t kBlockVorbisComment = 4;
constexpr uint8_t kLastBlock = 0x80;

template <typename Crc, Crc kPolynomial>
constexpr std::array<Crc, 256> CrcTable() {
  constexpr int kTopBit = 8 * sizeof(Crc) - 1;
  std::array<Crc, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto crc = static_cast<Crc>(byte << (kTopBit - 7));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<Crc>((crc >> kTopBit) & 1 ? (crc << 1) ^ kPolynomial : crc << 1);
    }
    table[byte] = crc;
  }
  return table;
}

constexpr uint16_t kCrc16Polynomial = 0x8005;
constexpr auto kCrc8Table = CrcTable<uint8_t, 0x07>();
constexpr auto kCrc16Table = CrcTable<uint16_t, kCrc16Polynomial>();

// a(x) b(x) mod the CRC-16 polynomial.
constexpr uint16_t Crc16Multiply(uint16_t a, uint16_t b) {
  uint16_t product = 0;
  for (int bit = 15; bit >= 0; --bit) {
    product =
        static_cast<uint16_t>(product & 0x8000 ? (product << 1) ^ kCrc16Polynomial : product << 1);
    if ((b >> bit) & 1) product ^= a;
  }
  return product;
}

// x^(8 * 2^k) mod the polynomial: what 2^k zero bytes after a message do to its CRC.
constexpr std::array<uint16_t, 64> kZeroBytesPowers = [] {
  std::array<uint16_t, 64> powers{};
  powers[0] = 0x0100;  // x^8
  for (size_t k = 1; k < powers.size(); ++k)
    powers[k] = Crc16Multiply(powers[k - 1], powers[k - 1]);
  return powers;
}();

// The CRC-16 of a message followed by `zeroBytes` zero bytes, from the message's CRC.
uint16_t Crc16AfterZeros(uint16_t crc, uint64_t zeroBytes) {
  for (size_t k = 0; zeroBytes != 0; ++k, zeroBytes >>= 1) {
    if (zeroBytes & 1) crc = Crc16Multiply(crc, kZeroBytesPowers[k]);
  }
  return crc;
}

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Length of the coded number that starts with `lead`; 0 for a byte no number starts with.
size_t CodedNumberBytes(uint8_t lead) {
  if (lead < 0x80) return 1;
  for (size_t bytes = 2; bytes <= 7; ++bytes) {
    const auto mask = static_cast<uint8_t>(0xFF << (7 - bytes));
    const auto marker = static_cast<uint8_t>(mask << 1);
    if ((lead & mask) == marker) return bytes;
  }
  return 0;
}

// A frame number as FLAC codes it: UTF-8's scheme, extended to 31 bits and more.
void PutCodedNumber(std::vector<uint8_t>& out, uint32_t number) {
  if (number < 0x80) {
    out.push_back(static_cast<uint8_t>(number));
    return;
  }
  size_t bytes = 2;
  while (bytes < 6 && number >= (1u << (5 * bytes + 1))) ++bytes;
  const auto marker = static_cast<uint8_t>(0xFF00 >> bytes);
  out.push_back(static_cast<uint8_t>(marker | (number >> (6 * (bytes - 1)))));
  for (size_t i = bytes - 1; i-- > 0;)
    out.push_back(static_cast<uint8_t>(0x80 | ((number >> (6 * i)) & 0x3F)));
}

}  // namespace

uint8_t FlacCrc8(const uint8_t* bytes, size_t size) {
  uint8_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = kCrc8Table[crc ^ bytes[i]];
  return crc;
}

uint16_t FlacCrc16(const uint8_t* bytes, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrc16Table[(crc >> 8) ^ bytes[i]]);
  }
  return crc;
}

std::array<uint8_t, kFlacStreamInfoBytes> FlacStreamInfoBytes(const FlacStreamInfo& info) {
  std::vector<uint8_t> out;
  PutBe(out, info.minBlockFrames, 2);
  PutBe(out, info.maxBlockFrames, 2);
  PutBe(out, info.minFrameBytes, 3);
  PutBe(out, info.maxFrameBytes, 3);
  // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of total frames.
  PutBe(out, info.sampleRate >> 4, 2);
  out.push_back(static_cast<uint8_t>((info.sampleRate & 0xF) << 4 | (info.channels - 1) << 1 |
                                     (info.bitsPerSample - 1) >> 4));
  out.push_back(static_cast<uint8_t>(((info.bitsPerSample - 1) & 0xF) << 4 |
                                     ((info.totalFrames >> 32) & 0xF)));
  PutBe(out, static_cast<uint32_t>(info.totalFrames), 4);
  out.insert(out.end(), info.md5.begin(), info.md5.end());
  std::array<uint8_t, kFlacStreamInfoBytes> bytes;
  std::copy(out.begin(), out.end(), bytes.begin());
  return bytes;
}

std::vector<uint8_t> FlacStreamHeader(const FlacStreamInfo& info, const std::string& vendor,
                                      const std::vector<std::string>& comments) {
  std::vector<uint8_t> out = {'f', 'L', 'a', 'C', kBlockStreamInfo};
  PutBe(out, kFlacStreamInfoBytes, 3);
  const auto streamInfo = FlacStreamInfoBytes(info);
  out.insert(out.end(), streamInfo.begin(), streamInfo.end());
  out.push_back(kLastBlock | kBlockVorbisComment);
  size_t length = 4 + vendor.size() + 4;
  for (const std::string& comment : comments) length += 4 + comment.size();
  PutBe(out, static_cast<uint32_t>(length), 3);
  AppendLe32(out, static_cast<uint32_t>(vendor.size()));
  out.insert(out.end(), vendor.begin(), vendor.end());
  AppendLe32(out, static_cast<uint32_t>(comments.size()));
  for (const std::string& comment : comments) {
    AppendLe32(out, static_cast<uint32_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
  }
  return out;
}

size_t AppendRenumberedFlacFrame(const uint8_t* frame, size_t size, uint32_t number,
                                 std::vector<uint8_t>& out) {
  // Sync code, fixed blocksize; block size and rate codes; channels and sample size; the
  // coded number; the block size and rate when their codes say they follow; CRC-8.
  if (size < 6 || frame[0] != 0xFF || frame[1] != 0xF8) return 0;
  const size_t numberBytes = CodedNumberBytes(frame[4]);
  if (numberBytes == 0) return 0;
  const int blockCode = frame[2] >> 4;
  const int rateCode = frame[2] & 0xF;
  const size_t tailBytes = (blockCode == 6   ? 1
                            : blockCode == 7 ? 2
                                             : 0) +
                           (rateCode == 12                     ? 1
                            : rateCode == 13 || rateCode == 14 ? 2
                                                               : 0);
  const size_t headerBytes = 4 + numberBytes + tailBytes + 1;
  if (size < headerBytes + 2) return 0;

  const size_t start = out.size();
  out.insert(out.end(), frame, frame + 4);
  PutCodedNumber(out, number);
  out.insert(out.end(), frame + 4 + numberBytes, frame + 4 + numberBytes + tailBytes);
  out.push_back(FlacCrc8(out.data() + start, out.size() - start));
  // With no initial or final XOR the CRC is linear: CRC(header, body) is CRC(header) moved
  // past the body's length in zeros, XOR CRC(body). Swapping the header so changes the
  // frame's CRC by the two headers' CRCs moved past the body, without reading the body.
  const size_t newHeaderBytes = out.size() - start;
  const size_t bodyBytes = size - headerBytes - 2;
  const auto oldCrc = static_cast<uint16_t>(frame[size - 2] << 8 | frame[size - 1]);
  const uint16_t headersCrc =
      FlacCrc16(frame, headerBytes) ^ FlacCrc16(out.data() + start, newHeaderBytes);
  out.insert(out.end(), frame + headerBytes, frame + size - 2);
  PutBe(out, oldCrc ^ Crc16AfterZeros(headersCrc, bodyBytes), 2);
  return out.size() - start;
}

}  // namespace pulsewell::render
