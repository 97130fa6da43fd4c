// Feeds arbitrary bytes to the preset file reader: it must never crash or hang, and whatever
// it accepts must be playable (the limits the sequencer and the tone generator rely on) and
// must read back the same after writing. A custom mutator splices in long runs of what nests
// (dotted keys, headers, arrays, inline tables), which byte mutations alone rarely build.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "presets/preset_file.h"
#include "presets/preset_file_writer.h"

namespace {

using namespace pulsewell;

bool EarsInRange(double carrier, double beat) {
  const double left = carrier + beat / 2;
  const double right = carrier - beat / 2;
  return left >= kMinEarHz && left <= kMaxEarHz && right >= kMinEarHz && right <= kMaxEarHz;
}

bool Level(double value) {
  return value >= 0.0 && value <= 1.0;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 4 != 0) return LLVMFuzzerMutate(data, size, maxSize);
  constexpr std::string_view kNesting[] = {"a.", "\"\".", "[", "{", "{a=", "[a.", "[[a."};
  const std::string_view token = kNesting[random() % std::size(kNesting)];
  const size_t at = random() % (size + 1);
  const size_t room = maxSize - size;
  const size_t times = std::min<size_t>(random() % 300 + 1, room / token.size());
  const size_t inserted = times * token.size();
  std::memmove(data + at + inserted, data + at, size - at);
  for (size_t k = 0; k < times; ++k)
    std::memcpy(data + at + k * token.size(), token.data(), token.size());
  return size + inserted;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PresetFileResult read = ParsePresetText(text, "fuzz.toml");
  Check((read.preset == nullptr) != read.errors.empty());
  if (read.preset == nullptr) return 0;
  const PresetDef& def = read.preset->def;

  int64_t sum = 0;
  int segments = 0;
  while (segments < kSegmentSlots && !IsSegmentEnd(def.segments[segments])) {
    const SegmentDef& s = def.segments[segments++];
    Check(s.durationSeconds >= 1);
    Check(EarsInRange(s.carrierStartHz, s.beatStartHz) && EarsInRange(s.carrierEndHz, s.beatEndHz));
    Check(Level(s.toneLevelStart) && Level(s.toneLevelEnd));
    Check(Level(s.noiseLevelStart) && Level(s.noiseLevelEnd));
    sum += s.durationSeconds;
  }
  Check(segments >= 1 && segments <= kMaxPresetSegments);
  Check(def.durationSeconds >= 1 && def.durationSeconds <= sum && sum <= kMaxPresetSeconds);
  for (int i = 0; i < kCueSlots && def.cues[i].startSeconds != kCueEndMarker; ++i) {
    const CueDef& c = def.cues[i];
    Check(c.startSeconds >= 0 && c.startSeconds < def.durationSeconds);
    Check(c.loopCount >= -1 && Level(c.volume) && c.fileName != nullptr && *c.fileName != 0);
  }

  const PresetFileText written = WritePresetText(read.preset->name, def, read.preset->cueNames);
  const PresetFileResult back = ParsePresetText(written.text, "back.toml");
  Check(back.preset != nullptr && back.preset->def.durationSeconds == def.durationSeconds);
  Check(std::string_view(back.preset->name) == read.preset->name);
  return 0;
}
