// MD5 of a byte stream fed in pieces, by nettle: FLAC's STREAMINFO carries the one of the
// signal's samples. Not for security. One thread at a time.
#pragma once

#include <nettle/md5.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pulsewell::render {

class Md5 {
 public:
  using Digest = std::array<uint8_t, MD5_DIGEST_SIZE>;

  Md5() { md5_init(&context); }

  void Update(const void* bytes, size_t size) {
    md5_update(&context, size, static_cast<const uint8_t*>(bytes));
  }

  // The digest of everything given; the object is then spent.
  Digest Finish() {
    Digest digest;
    md5_digest(&context, digest.size(), digest.data());
    return digest;
  }

 private:
  md5_ctx context;
};

}  // namespace pulsewell::render
