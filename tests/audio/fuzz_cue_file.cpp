// Feeds arbitrary bytes to both cue readers. The WAV reader must never read outside the image,
// and whatever it accepts must describe whole frames inside it in a format a device can open.
// The decoder (libsndfile, through the repetitions and a crossfade) must never hand back more
// frames than asked for, and must end: a file that lies about its length or holds nothing
// cannot make it loop for ever.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/cue_check.h"
#include "audio/cue_file.h"
#include "audio/cue_loop.h"
#include "platform/system/read_only_file.h"

namespace {

void CheckWavReader(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that any read past the end hits the sanitizer.
  std::vector<uint8_t> image(data, data + size);
  pulsewell::CueLayout layout;
  if (!pulsewell::ParseCueFile(image.data(), image.size(), layout)) return;
  const pulsewell::platform::WAVEFORMATEX& f = layout.format;
  if (layout.dataOffset > size || layout.dataLength > size - layout.dataOffset) std::abort();
  if (layout.dataLength == 0 || f.nBlockAlign == 0 || layout.dataLength % f.nBlockAlign != 0) {
    std::abort();
  }
  if (f.wFormatTag != 1 || (f.nChannels != 1 && f.nChannels != 2) ||
      (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)) {
    std::abort();
  }
  // Touch every accepted sample byte.
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < layout.dataLength; ++i) sum = sum + image[layout.dataOffset + i];
}

void CheckDecoder(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz_cue_file." + std::to_string(getpid());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  std::string reason;
  pulsewell::CheckCueFile(path, reason);

  auto file = std::make_shared<pulsewell::platform::ReadOnlyFile>();
  if (!file->Open(path, reason)) return;
  pulsewell::CueLoop loop;
  if (!loop.Open(file, 3, 0.01, reason)) return;
  constexpr size_t kAsk = 1024;
  std::vector<float> frames(kAsk * 2);
  // Three plays of whatever the header claims, bounded so that a huge claim ends the run.
  for (size_t total = 0; total < 1u << 20;) {
    const int64_t got = loop.Read(frames.data(), kAsk, reason);
    if (got > static_cast<int64_t>(kAsk)) std::abort();
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
}

}  // namespace

// libsndfile leaves libvorbis's header state behind when it gives up on a broken Ogg stream
// (as tests/lsan.supp says for the renderer): not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvorbis\nleak:libogg\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckWavReader(data, size);
  CheckDecoder(data, size);
  return 0;
}
