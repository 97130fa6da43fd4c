/*
 * Computes an MD5 digest over data that arrives in pieces of any size. Update hashes whole 64-byte
 * blocks straight from the caller's memory and holds the remainder in `pending` for the next call,
 * so pieces must come in stream order. Finish pads the data through Update as well, which changes
 * the state: it comes last, once per digest.
 */
#include "tools/render/md5.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pulsewell::render {

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

uint32_t LoadLe(const uint8_t* at) {
  // The top byte is widened first: shifted by 24 as a promoted int, it could run into the sign
  // bit.
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Step I of the 64, unrolled at compile time so the working words stay in registers: the
// roles a, b, c, d move one place along `v` each step instead of being copied.
template <size_t I>
inline void Step(uint32_t (&v)[4], const uint32_t (&word)[16]) {
  // Step 0 writes v[0] and step 1 writes v[3], reading v[0] as its b. After 64 steps the roles are
  // back where they began, so Blocks can add v[i] to state[i].
  uint32_t& a = v[(64 - I) & 3];
  const uint32_t b = v[(65 - I) & 3];
  const uint32_t c = v[(66 - I) & 3];
  const uint32_t d = v[(67 - I) & 3];
  uint32_t f;
  size_t g;
  if constexpr (I < 16) {
    // Picks c where b has a one bit and d where it has a zero.
    f = d ^ (b & (c ^ d));
    g = I;
  } else if constexpr (I < 32) {
    f = c ^ (d & (b ^ c));
    g = (5 * I + 1) & 15;
  } else if constexpr (I < 48) {
    f = b ^ c ^ d;
    g = (3 * I + 5) & 15;
  } else {
    f = c ^ (b | ~d);
    g = (7 * I) & 15;
  }
  a = b + RotateLeft(a + f + kSine[I] + word[g], kShift[I / 16][I & 3]);
}

template <size_t... I>
inline void Steps(uint32_t (&v)[4], const uint32_t (&word)[16], std::index_sequence<I...>) {
  (Step<I>(v, word), ...);
}

}  // namespace

void Md5::Blocks(const uint8_t* data, size_t count) {
  for (; count > 0; --count, data += 64) {
    uint32_t word[16];
    for (int i = 0; i < 16; ++i) word[i] = LoadLe(data + 4 * i);
    uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    Steps(v, word, std::make_index_sequence<64>{});
    for (int i = 0; i < 4; ++i) state[i] += v[i];
  }
}

void Md5::Update(const void* bytes, size_t size) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  length += size;
  // With 10 bytes pending, a piece of 100 gives 54 to complete the block; the other 46 become the
  // new remainder.
  if (pendingSize > 0) {
    const size_t take = std::min(size, sizeof pending - pendingSize);
    std::memcpy(pending + pendingSize, data, take);
    pendingSize += take;
    data += take;
    size -= take;
    if (pendingSize < sizeof pending) return;
    Blocks(pending, 1);
    pendingSize = 0;
  }
  Blocks(data, size / 64);
  std::memcpy(pending, data + size / 64 * 64, size % 64);
  pendingSize = size % 64;
}

Md5::Digest Md5::Finish() {
  // Taken before the padding goes through Update, which adds to `length`.
  const uint64_t bits = length * 8;
  uint8_t tail[72] = {0x80};
  // Leaves 8 bytes of a block for the length: 55 pending take 1 byte of padding, 56 take 64 and
  // spill into a second block, filling all 72 of `tail`.
  const size_t padding = (pendingSize < 56 ? 56 : 120) - pendingSize;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(tail, padding + 8);
  Digest digest;
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace pulsewell::render
