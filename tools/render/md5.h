// MD5 of a byte stream fed in pieces: FLAC's STREAMINFO carries the one of the signal's
// samples. Not for security. One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pulsewell::render {

class Md5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  void Update(const void* bytes, size_t size);
  // The digest of everything given; the object is then spent.
  Digest Finish();

 private:
  void Blocks(const uint8_t* data, size_t count);

  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t length = 0;
  uint8_t pending[64] = {};
  size_t pendingSize = 0;
};

}  // namespace pulsewell::render
