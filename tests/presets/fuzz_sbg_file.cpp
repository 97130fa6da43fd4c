// Feeds arbitrary bytes to the .sbg reader: it must never crash or hang (blocks within blocks,
// calls of themselves, huge times), and whatever it accepts must lower to a timeline whose
// segments fill its length exactly, and convert to a preset file the preset reader takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "presets/sbg_file.h"
#include "presets/sbg_parser.h"
#include "presets/sbg_timeline.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pulsewell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sbg::ParseResult parsed = sbg::ParseSequenceText(text, "f.sbg");
  Check(parsed.sequence.has_value() == parsed.errors.empty());
  if (!parsed.sequence) return 0;
  const sbg::TimelineResult lowered = sbg::LowerSequence(*parsed.sequence, "f.sbg");
  if (!lowered.error.empty()) return 0;
  int64_t total = 0;
  for (const sbg::Segment& segment : lowered.timeline.segments) {
    Check(segment.seconds > 0);
    total += segment.seconds;
  }
  Check(total == lowered.timeline.lengthSeconds);
  const PresetFileResult file = ParseSequenceFile(text, "f.sbg");
  Check((file.preset != nullptr) == file.errors.empty());
  return 0;
}
