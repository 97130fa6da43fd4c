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

// Carrier 200 with beat 10 gives 205 and 195. The comparisons are written so that a NaN fails them
// and counts as out of range.
bool EarsInRange(double carrier, double beat) {
  const double left = carrier + beat / 2;
  const double right = carrier - beat / 2;
  return left >= kMinEarHz && left <= kMaxEarHz && right >= kMinEarHz && right <= kMaxEarHz;
}

// The ears a voice of `kind` reaches: both of a pair, the carrier alone otherwise (with an
// isochronic gate within its rates); a spin has no carrier and swings at most 100 Hz.
bool VoiceInRange(VoiceKind kind, double carrier, double beat) {
  if (kind == VoiceKind::kBinaural || kind == VoiceKind::kMonaural) {
    return EarsInRange(carrier, beat);
  }
  if (kind == VoiceKind::kSpin) return carrier == 0.0 && std::abs(beat) <= kMaxSpinBeatHz;
  const bool carrierHeard = carrier >= kMinEarHz && carrier <= kMaxEarHz;
  if (kind == VoiceKind::kTone || kind == VoiceKind::kBell) return carrierHeard && beat == 0.0;
  return carrierHeard && beat >= kMinIsochronicBeatHz && beat <= kMaxIsochronicBeatHz;
}

// A NaN is refused here too, as both comparisons are false for it.
bool Level(double value) {
  return value >= 0.0 && value <= 1.0;
}

// Aborting makes the fuzzer record the input as a crash; unlike assert, it also works in builds
// with NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// Supplied by libFuzzer: its ordinary mutation, to which the custom mutator passes most of its
// calls.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  // Seeded only from the argument, so the same input and seed give the same mutation again.
  std::minstd_rand random(seed);
  if (random() % 4 != 0) return LLVMFuzzerMutate(data, size, maxSize);
  constexpr std::string_view kNesting[] = {"a.", "\"\".", "[", "{", "{a=", "[a.", "[[a."};
  const std::string_view token = kNesting[random() % std::size(kNesting)];
  // The added 1 allows a place after the last byte and avoids a remainder by zero when the input
  // is empty.
  const size_t at = random() % (size + 1);
  const size_t room = maxSize - size;
  // Asks for 1 to 300 copies but no more than fit: with 10 bytes of room and a token of 3, at most
  // 3 copies go in. With no room the count is 0 and the input comes back unchanged.
  const size_t times = std::min<size_t>(random() % 300 + 1, room / token.size());
  const size_t inserted = times * token.size();
  // The tail is moved out of the way before the copies are written over its old place. The ranges
  // can overlap, hence memmove.
  std::memmove(data + at + inserted, data + at, size - at);
  for (size_t k = 0; k < times; ++k)
    std::memcpy(data + at + k * token.size(), token.data(), token.size());
  return size + inserted;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PresetFileResult read = ParsePresetText(text, "fuzz.toml");
  // Exactly one of the two must hold: a preset without errors, or errors without a preset.
  Check((read.preset == nullptr) != read.errors.empty());
  if (read.preset == nullptr) return 0;
  const PresetRecord& def = read.preset->def;

  // Added up in 64 bits, so the sum itself cannot overflow before it is held against the limit.
  int64_t sum = 0;
  const int segments = def.segmentCount;
  for (int i = 0; i < segments; ++i) {
    const SegmentDef& s = def.segments[i];
    // A preset without palettes has only binaural segments, so the pair's limits apply.
    const VoiceKind kind = def.palettes != nullptr ? def.palettes[i].kind : VoiceKind::kBinaural;
    Check(s.durationSeconds >= 1);
    // Checking both ends is enough for a straight ramp, whose values in between never pass them.
    Check(VoiceInRange(kind, s.carrierStartHz, s.beatStartHz) &&
          VoiceInRange(kind, s.carrierEndHz, s.beatEndHz));
    Check(Level(s.toneLevelStart) && Level(s.toneLevelEnd));
    Check(Level(s.noiseLevelStart) && Level(s.noiseLevelEnd));
    if (def.palettes != nullptr) {
      const SegmentPalette& p = def.palettes[i];
      Check(Level(p.pinkStart) && Level(p.pinkEnd) && Level(p.whiteStart) && Level(p.whiteEnd));
      Check(p.voices.size() <= static_cast<size_t>(kMaxExtraVoices));
      for (const VoiceDef& v : p.voices) {
        Check(VoiceInRange(v.kind, v.carrierStartHz, v.beatStartHz) &&
              VoiceInRange(v.kind, v.carrierEndHz, v.beatEndHz));
        Check(Level(v.levelStart) && Level(v.levelEnd));
        if (v.kind == VoiceKind::kBell) {
          // A bell does not ramp, so its start and end must agree in pitch and level.
          Check(v.carrierStartHz == v.carrierEndHz && v.levelStart == v.levelEnd);
        }
        if (v.kind == VoiceKind::kSpin) {
          for (const double width : {v.widthStartUs, v.widthEndUs}) {
            Check(width > 0.0 && width <= kMaxSpinWidthUs);
          }
        }
      }
      Check(Level(p.mixStart) && Level(p.mixEnd));
    }
    sum += s.durationSeconds;
  }
  Check(segments >= 1 && segments <= kMaxPresetSegments);
  // The duration may cut the segments short but never outlast them, or the player would run out of
  // timeline.
  Check(def.durationSeconds >= 1 && def.durationSeconds <= sum && sum <= kMaxPresetSeconds);
  Check(def.fadeInSeconds >= 0 && def.fadeOutSeconds >= 0 &&
        def.fadeInSeconds + def.fadeOutSeconds <= def.durationSeconds);
  Check(def.cueCount >= 0 && def.cueCount <= kMaxPresetCues);
  for (int i = 0; i < def.cueCount; ++i) {
    const CueDef& c = def.cues[i];
    // A cue exactly at the end is refused, as the run is over by then.
    Check(c.startSeconds >= 0 && c.startSeconds < def.durationSeconds);
    Check(c.loopCount >= -1 && Level(c.volume) && c.fileName != nullptr && *c.fileName != 0);
  }

  // The cue names go in as the file wrote them, apart from the paths in the record.
  const PresetFileText written =
      WritePresetText(read.preset->name, def, read.preset->cueNames.data());
  const PresetFileResult back = ParsePresetText(written.text, "back.toml");
  // What the writer makes of an accepted preset must be accepted again, with the same length and
  // name.
  Check(back.preset != nullptr && back.preset->def.durationSeconds == def.durationSeconds);
  Check(std::string_view(back.preset->name) == read.preset->name);
  return 0;
}
