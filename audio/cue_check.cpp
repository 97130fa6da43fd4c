/*
 * Tests a file by loading it: the whole-file PCM reader tries first and, if it refuses, the
 * streaming decoder opens the same file object. The first refusal only selects the second route,
 * so its reason is not reported.
 */
#include "audio/cue_check.h"

#include <memory>
#include <vector>

#include "audio/cue_decoder.h"
#include "audio/cue_file.h"
#include "platform/system/read_only_file.h"

namespace pulsewell {

namespace {
constexpr size_t kCheckedFrames = 4096;
}

bool CheckCueFile(const std::string& path, std::string& reason) {
  auto file = std::make_shared<platform::ReadOnlyFile>();
  if (!file->Open(path, reason)) return false;
  CueFile image;
  if (ReadCueFile(*file, image)) {
    // Only the verdict is wanted, and CueFile has no destructor to free its image.
    delete[] image.bytes;
    return true;
  }
  CueDecoder decoder;
  if (!decoder.Open(file, reason)) return false;
  // A header alone proves little: the first frames must decode too.
  std::vector<float> frames(kCheckedFrames * 2);
  const int64_t got = decoder.Read(frames.data(), kCheckedFrames, reason);
  if (got < 0) return false;
  if (got == 0) {
    reason = "it holds no samples";
    return false;
  }
  return true;
}

}  // namespace pulsewell
