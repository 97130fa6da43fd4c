#include "presets/preset_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <type_traits>

#include "base/terminal_text.h"
#include "base/utf8.h"
#include "platform/system/small_file.h"
#include "presets/clock_text.h"
#include "presets/description_box.h"
#include "presets/palette_names.h"
#include "presets/sbg_file.h"
#include "presets/toml.h"
#include "presets/toml_pre_scan.h"

namespace pulsewell {

namespace {

// A value at the start and at the end of a segment; a held value has both equal.
struct Ramp {
  double start = 0.0;
  double end = 0.0;
};

// Formats for messages with six significant digits: 0.75 gives "0.75", 20000.04 gives "20000". The
// longest results, such as "-1.23457e-308", fit well within 32 bytes.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): an e with an acute accent,
// bytes C3 A9, counts as one. A combining mark counts as a character of its own.
size_t CharacterCount(std::string_view utf8) {
  size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Collects the errors of one file, each with its place.
class Checker {
 public:
  explicit Checker(const std::string& file) : path(file) {}

  void Error(const toml::source_region& at, const std::string& context,
             const std::string& message) {
    std::string line =
        path + ":" + std::to_string(at.begin.line) + ":" + std::to_string(at.begin.column) + ": ";
    if (!context.empty()) line += context + ": ";
    errors.push_back(TerminalText(line + message));
  }

  // Every key of `table` must be one of `known`.
  void OnlyKnownKeys(const toml::table& table, std::initializer_list<std::string_view> known,
                     const std::string& context, const std::string& hint) {
    for (auto&& [key, node] : table) {
      bool found = false;
      for (std::string_view k : known) found = found || key.str() == k;
      // Placed at the key, not at its value, and the loop goes on, so several misspelt keys are
      // reported together.
      if (!found)
        Error(key.source(), context, "unknown key '" + std::string(key.str()) + "'; " + hint);
    }
  }

  // An empty result has two meanings: a node that is no number gives no message and leaves the
  // wording to the caller, while inf or nan, which TOML allows, has already been reported here.
  std::optional<double> Number(const toml::node& node, const std::string& context,
                               const std::string& what) {
    double value = 0.0;
    if (const auto* i = node.as_integer()) {
      value = static_cast<double>(i->get());
    } else if (const auto* f = node.as_floating_point()) {
      value = f->get();
    } else {
      return std::nullopt;
    }
    if (!std::isfinite(value)) {
      Error(node.source(), context, what + " must be a finite number");
      return std::nullopt;
    }
    return value;
  }

  // A number (held) or [from, to]; `fallback` when the key is absent.
  std::optional<Ramp> ReadRamp(const toml::table& table, std::string_view key,
                               std::optional<double> fallback, const toml::source_region& owner,
                               const std::string& context) {
    const std::string what(key);
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      // Tone and noise come with a fallback; carrier and beat pass none and are therefore
      // required.
      if (fallback) return Ramp{*fallback, *fallback};
      // A missing key has no place of its own, so the message points at the table that should hold
      // it.
      Error(owner, context, what + " is missing");
      return std::nullopt;
    }
    const std::string shape = what + " must be a number or [from, to]";
    // Tells apart the two empty results of Number. For [1, inf] the finite-number message is
    // already there and the shape message is left out; for [1, "x"] or an array of three nothing
    // was reported yet, so the shape message follows.
    const size_t before = errors.size();
    if (const auto* array = node->as_array()) {
      if (array->size() == 2) {
        const std::optional<double> from = Number((*array)[0], context, what);
        const std::optional<double> to = Number((*array)[1], context, what);
        if (from && to) return Ramp{*from, *to};
      }
    } else if (const std::optional<double> held = Number(*node, context, what)) {
      return Ramp{*held, *held};
    }
    if (errors.size() == before) Error(node->source(), context, shape);
    return std::nullopt;
  }

  // Whole seconds or a "m:ss" / "h:mm:ss" text.
  std::optional<int64_t> ReadTime(const toml::node& node, const std::string& context,
                                  const std::string& what) {
    // A whole number is returned as it stands, negative or huge; checking the range before
    // narrowing is the caller's task. A floating-point number such as 90.0 is refused.
    if (const auto* i = node.as_integer()) return i->get();
    if (const auto* s = node.as_string()) {
      const int64_t seconds = ParseClockText(s->get());
      // A negative result marks a text that is no clock time; it falls through to the message
      // below.
      if (seconds >= 0) return seconds;
    }
    Error(node.source(), context,
          what + " must be whole seconds or a time in quotes, \"m:ss\" or \"h:mm:ss\"");
    return std::nullopt;
  }

  std::optional<std::string> ReadText(const toml::node& node, const std::string& context,
                                      const std::string& what) {
    if (const auto* s = node.as_string()) return s->get();
    Error(node.source(), context, what + " must be a text in quotes");
    return std::nullopt;
  }

  // Held by reference: the string given to the constructor must outlive the checker.
  const std::string& path;
  std::vector<std::string> errors;
};

// Null means either that the key is absent, without a message, or that it has the wrong shape,
// with one. A caller that requires the key must look it up again to tell these apart. An array
// that is returned has at least one element, as toml++ does not count an empty array as an array
// of tables.
const toml::array* TablesOf(Checker& checker, const toml::table& root, std::string_view key) {
  const toml::node* node = root.get(key);
  if (node == nullptr) return nullptr;
  const toml::array* array = node->as_array();
  if (array == nullptr || !array->is_array_of_tables()) {
    checker.Error(node->source(), "",
                  std::string(key) + " must be written as [[" + std::string(key) + "]] tables");
    return nullptr;
  }
  return array;
}

// Computes both ears at both ends of the segment. Carrier 200 with beat 10 gives 205 and 195 Hz
// and passes; carrier 5 with beat 10 gives 10 and 0 Hz and fails for the right ear.
void CheckEars(Checker& checker, const Ramp& carrier, const Ramp& beat,
               const toml::source_region& at, const std::string& context) {
  struct Ear {
    const char* name;
    double sign;
  };
  for (const Ear ear :
       {Ear{"left ear (carrier + beat/2)", 1.0}, Ear{"right ear (carrier - beat/2)", -1.0}}) {
    for (const bool atEnd : {false, true}) {
      const double hz =
          atEnd ? carrier.end + ear.sign * beat.end / 2 : carrier.start + ear.sign * beat.start / 2;
      if (hz >= kMinEarHz && hz <= kMaxEarHz) continue;
      checker.Error(at, context,
                    std::string("the ") + ear.name + " comes to " + Number(hz) + " Hz at the " +
                        (atEnd ? "end" : "start") + "; both ears must stay within 1 Hz to 20 kHz");
      // One message per segment is enough: a wrong carrier would often fail at several of the four
      // points.
      return;
    }
  }
}

void CheckLevel(Checker& checker, const toml::table& table, const std::optional<Ramp>& level,
                std::string_view key, const std::string& context) {
  if (!level) return;
  if (level->start < 0 || level->start > 1 || level->end < 0 || level->end > 1) {
    checker.Error(table.get(key)->source(), context, std::string(key) + " must be within 0 to 1");
  }
}

// A text among `words`; `fallback` when the key is absent.
template <typename T>
std::optional<T> ReadChoice(Checker& checker, const toml::table& table, std::string_view key,
                            std::type_identity_t<std::span<const PaletteWord<T>>> words, T fallback,
                            const std::string& context) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return fallback;
  if (const auto* text = node->as_string()) {
    if (const std::optional<T> value = ParseWord(words, text->get())) return value;
  }
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
    list.append("\"").append(words[i].name).append("\"");
  }
  checker.Error(node->source(), context, std::string(key) + " must be " + list);
  return std::nullopt;
}

// Binaural, monaural or isochronic: the kinds a segment's own voice may have.
constexpr std::span<const PaletteWord<VoiceKind>> kOwnVoiceKindWords =
    std::span(kVoiceKindWords).first(3);

// The frequencies a voice of `kind` puts in the ears, and an isochronic voice's gate rate.
void CheckVoice(Checker& checker, VoiceKind kind, const Ramp& carrier, const Ramp& beat,
                const toml::table& table, const std::string& context) {
  const toml::source_region& at = table.source();
  if (kind == VoiceKind::kBinaural || kind == VoiceKind::kMonaural) {
    CheckEars(checker, carrier, beat, at, context);
    return;
  }
  for (const double hz : {carrier.start, carrier.end}) {
    if (hz >= kMinEarHz && hz <= kMaxEarHz) continue;
    checker.Error(table.get("carrier")->source(), context,
                  "the carrier comes to " + Number(hz) + " Hz; it must stay within 1 Hz to 20 kHz");
    break;
  }
  if (kind != VoiceKind::kIsochronic) return;
  for (const double hz : {beat.start, beat.end}) {
    if (hz >= kMinIsochronicBeatHz && hz <= kMaxIsochronicBeatHz) continue;
    checker.Error(table.get("beat")->source(), context,
                  "an isochronic beat must stay within 0.5 to 100 Hz; it comes to " + Number(hz));
    break;
  }
}

// Keys that a voice of `kind` must not have, with the reason.
void RefuseKeys(Checker& checker, const toml::table& table, const std::string& context,
                std::initializer_list<std::pair<std::string_view, const char*>> refused) {
  for (const auto& [key, reason] : refused) {
    if (const toml::node* given = table.get(key)) checker.Error(given->source(), context, reason);
  }
}

// A bell rings at one pitch and one strength: a ramp of either is refused, not flattened.
void CheckHeld(Checker& checker, const toml::table& table, const std::optional<Ramp>& ramp,
               std::string_view key, const std::string& context) {
  if (!ramp || ramp->start == ramp->end) return;
  checker.Error(table.get(key)->source(), context,
                "a bell's " + std::string(key) + " is one number, held: it is struck once");
}

void CheckSpin(Checker& checker, const toml::table& table, const std::optional<Ramp>& width,
               const std::optional<Ramp>& beat, const std::string& context) {
  if (width && (!(width->start > 0) || width->start > kMaxSpinWidthUs || !(width->end > 0) ||
                width->end > kMaxSpinWidthUs)) {
    checker.Error(table.get("width")->source(), context,
                  "width must be above 0 and at most 10000 microseconds");
  }
  if (!beat) return;
  for (const double hz : {beat->start, beat->end}) {
    if (std::abs(hz) <= kMaxSpinBeatHz) continue;
    checker.Error(table.get("beat")->source(), context,
                  "a spin's beat must stay within -100 to 100 Hz; it comes to " + Number(hz));
    break;
  }
}

bool ReadVoice(Checker& checker, const toml::table& table, const std::string& context,
               VoiceDef& voice) {
  const size_t before = checker.errors.size();
  checker.OnlyKnownKeys(table, {"kind", "wave", "carrier", "beat", "level", "width", "colour"},
                        context, "a voice has kind, wave, carrier, beat, level, width and colour");
  const toml::source_region& at = table.source();
  const std::optional<VoiceKind> kind =
      ReadChoice(checker, table, "kind", kVoiceKindWords, VoiceKind::kBinaural, context);
  if (!kind) return false;
  const bool bell = *kind == VoiceKind::kBell;
  const bool spin = *kind == VoiceKind::kSpin;
  if (bell) {
    RefuseKeys(checker, table, context,
               {{"wave", "a bell has no wave: it rings as a sine"},
                {"beat", "a bell has no beat"},
                {"width", "only a spin has a width"},
                {"colour", "only a spin has a colour"}});
  } else if (spin) {
    RefuseKeys(checker, table, context,
               {{"wave", "a spin has no wave: it is noise"}, {"carrier", "a spin has no carrier"}});
  } else {
    RefuseKeys(checker, table, context,
               {{"width", "only a spin has a width"}, {"colour", "only a spin has a colour"}});
  }
  const std::optional<WaveShape> wave =
      ReadChoice(checker, table, "wave", kWaveShapeWords, WaveShape::kSine, context);
  const std::optional<NoiseColour> colour =
      ReadChoice(checker, table, "colour", kNoiseColourWords, NoiseColour::kPink, context);
  const std::optional<Ramp> carrier =
      spin ? Ramp{} : checker.ReadRamp(table, "carrier", std::nullopt, at, context);
  std::optional<Ramp> beat;
  if (*kind == VoiceKind::kTone) {
    if (const toml::node* given = table.get("beat")) {
      checker.Error(given->source(), context, "a tone has no beat");
    }
    beat = Ramp{};
  } else if (bell) {
    beat = Ramp{};
  } else {
    beat = checker.ReadRamp(table, "beat", std::nullopt, at, context);
  }
  const std::optional<Ramp> width =
      spin ? checker.ReadRamp(table, "width", std::nullopt, at, context) : Ramp{};
  const std::optional<Ramp> level =
      checker.ReadRamp(table, "level", kDefaultToneLevel, at, context);
  CheckLevel(checker, table, level, "level", context);
  if (bell) {
    CheckHeld(checker, table, carrier, "carrier", context);
    CheckHeld(checker, table, level, "level", context);
  }
  if (spin) {
    CheckSpin(checker, table, width, beat, context);
  } else if (carrier && beat) {
    CheckVoice(checker, bell ? VoiceKind::kTone : *kind, *carrier, *beat, table, context);
  }
  if (checker.errors.size() != before) return false;
  voice = VoiceDef{*kind,        *wave,      carrier->start, carrier->end, beat->start, beat->end,
                   level->start, level->end, width->start,   width->end,   *colour};
  return true;
}

bool ReadSegment(Checker& checker, const toml::table& table, int number, SegmentDef& segment,
                 SegmentPalette& palette) {
  const std::string context = "segment " + std::to_string(number);
  const size_t before = checker.errors.size();
  checker.OnlyKnownKeys(
      table,
      {"seconds", "carrier", "beat", "tone", "noise", "kind", "wave", "pink", "white", "mix",
       "voice"},
      context,
      "a segment has seconds, carrier, beat, tone, noise, kind, wave, pink, white, mix and "
      "[[segment.voice]]");
  const toml::source_region& at = table.source();

  if (const toml::node* seconds = table.get("seconds")) {
    if (const std::optional<int64_t> value = checker.ReadTime(*seconds, context, "seconds")) {
      if (*value < 1 || *value > kMaxPresetSeconds) {
        checker.Error(seconds->source(), context, "seconds must be from 1 to 86400 (24 hours)");
      } else {
        segment.durationSeconds = static_cast<int32_t>(*value);
      }
    }
  } else {
    checker.Error(at, context, "seconds is missing");
  }

  const std::optional<VoiceKind> kind =
      ReadChoice(checker, table, "kind", kOwnVoiceKindWords, VoiceKind::kBinaural, context);
  const std::optional<WaveShape> wave =
      ReadChoice(checker, table, "wave", kWaveShapeWords, WaveShape::kSine, context);
  const std::optional<Ramp> carrier = checker.ReadRamp(table, "carrier", std::nullopt, at, context);
  const std::optional<Ramp> beat = checker.ReadRamp(table, "beat", std::nullopt, at, context);
  const std::optional<Ramp> tone = checker.ReadRamp(table, "tone", kDefaultToneLevel, at, context);
  const std::optional<Ramp> noise =
      checker.ReadRamp(table, "noise", kDefaultNoiseLevel, at, context);
  const std::optional<Ramp> pink = checker.ReadRamp(table, "pink", 0.0, at, context);
  const std::optional<Ramp> white = checker.ReadRamp(table, "white", 0.0, at, context);
  const std::optional<Ramp> mix = checker.ReadRamp(table, "mix", 1.0, at, context);
  if (kind && carrier && beat) CheckVoice(checker, *kind, *carrier, *beat, table, context);
  for (const auto& [ramp, key] :
       {std::pair{&tone, "tone"}, std::pair{&noise, "noise"}, std::pair{&pink, "pink"},
        std::pair{&white, "white"}, std::pair{&mix, "mix"}}) {
    CheckLevel(checker, table, *ramp, key, context);
  }
  if (const toml::node* node = table.get("voice")) {
    const toml::array* voices = node->as_array();
    if (voices == nullptr || !voices->is_array_of_tables()) {
      checker.Error(node->source(), context, "voice must be written as [[segment.voice]] tables");
    } else if (voices->size() > static_cast<size_t>(kMaxExtraVoices)) {
      checker.Error(
          (*voices)[kMaxExtraVoices].source(), context,
          std::to_string(voices->size()) + " voices; at most 15 beside the segment's own");
    } else {
      palette.voices.resize(voices->size());
      for (size_t v = 0; v < voices->size(); ++v) {
        ReadVoice(checker, *(*voices)[v].as_table(), context + ": voice " + std::to_string(v + 1),
                  palette.voices[v]);
      }
    }
  }
  if (checker.errors.size() != before) return false;
  segment.carrierStartHz = carrier->start;
  segment.carrierEndHz = carrier->end;
  segment.beatStartHz = beat->start;
  segment.beatEndHz = beat->end;
  segment.toneLevelStart = tone->start;
  segment.toneLevelEnd = tone->end;
  segment.noiseLevelStart = noise->start;
  segment.noiseLevelEnd = noise->end;
  palette.kind = *kind;
  palette.wave = *wave;
  palette.pinkStart = pink->start;
  palette.pinkEnd = pink->end;
  palette.whiteStart = white->start;
  palette.whiteEnd = white->end;
  palette.mixStart = mix->start;
  palette.mixEnd = mix->end;
  return true;
}

// The share of its level that a noise of `colour` reaches at its peaks: brown and white stay
// within half their level, pink rarely passes its level.
double NoisePeak(NoiseColour colour) {
  return colour == NoiseColour::kPink ? 1.0 : 0.5;
}

// The most a segment's sum can reach in one ear, as a share of full scale: every voice at its
// highest level (a spin as its colour's noise, a bell at its strike) and the noises at their
// peaks. A bell still ringing from the segment before is left out: it has mostly died away.
double PeakSum(const SegmentDef& segment, const SegmentPalette& palette) {
  double sum = std::max(segment.toneLevelStart, segment.toneLevelEnd);
  for (const VoiceDef& voice : palette.voices) {
    const double share = voice.kind == VoiceKind::kSpin ? NoisePeak(voice.colour) : 1.0;
    sum += share * std::max(voice.levelStart, voice.levelEnd);
  }
  sum += 0.5 * std::max(segment.noiseLevelStart, segment.noiseLevelEnd);
  sum += 0.5 * std::max(palette.whiteStart, palette.whiteEnd);
  sum += std::max(palette.pinkStart, palette.pinkEnd);
  return sum;
}

void ReadCue(Checker& checker, const toml::table& table, int number, int32_t durationSeconds,
             UserPreset& preset) {
  const std::string context = "cue " + std::to_string(number);
  checker.OnlyKnownKeys(table, {"at", "file", "loops", "volume", "crossfade"}, context,
                        "a cue has at, file, loops, volume and crossfade");
  CueDef& cue = preset.cues[number - 1];
  cue.loopCount = kDefaultCueLoops;
  cue.volume = kDefaultCueVolume;
  const toml::source_region& at = table.source();

  if (const toml::node* start = table.get("at")) {
    if (const std::optional<int64_t> value = checker.ReadTime(*start, context, "at")) {
      if (*value < 0 || (durationSeconds > 0 && *value >= durationSeconds)) {
        checker.Error(
            start->source(), context,
            "at must be from 0:00 to before the end (" + ClockText(durationSeconds) + ")");
      } else {
        cue.startSeconds = static_cast<int32_t>(*value);
      }
    }
  } else {
    checker.Error(at, context, "at is missing");
  }

  if (const toml::node* file = table.get("file")) {
    if (const std::optional<std::string> name = checker.ReadText(*file, context, "file")) {
      if (name->empty()) {
        checker.Error(file->source(), context, "file must name a sound file");
      } else if (HasControlCharacter(*name, false)) {
        checker.Error(file->source(), context, "file must be one line without control characters");
      } else {
        preset.cueNames[number - 1] = *name;
        preset.cueLines[number - 1] = file->source().begin.line;
      }
    }
  } else {
    checker.Error(at, context, "file is missing");
  }

  if (const toml::node* loops = table.get("loops")) {
    const auto* value = loops->as_integer();
    if (value == nullptr || value->get() < -1 || value->get() > INT32_MAX) {
      checker.Error(loops->source(), context,
                    "loops must be a whole number: 0 or 1 plays once, n n times, -1 endlessly");
    } else {
      cue.loopCount = static_cast<int32_t>(value->get());
    }
  }

  if (const toml::node* volume = table.get("volume")) {
    const std::optional<double> value = checker.Number(*volume, context, "volume");
    if (!value || *value < 0 || *value > 1) {
      checker.Error(volume->source(), context, "volume must be a number within 0 to 1");
    } else {
      cue.volume = *value;
    }
  }

  if (const toml::node* crossfade = table.get("crossfade")) {
    const std::optional<double> value = checker.Number(*crossfade, context, "crossfade");
    if (!value || !(*value >= 0) || *value > kMaxCueCrossfadeSeconds) {
      checker.Error(crossfade->source(), context,
                    "crossfade must be a number of seconds within 0 to 60");
    } else {
      cue.crossfadeSeconds = *value;
    }
  }
}

void ReadName(Checker& checker, const toml::table& root, UserPreset& preset) {
  const toml::node* node = root.get("name");
  if (node == nullptr) {
    checker.Error(root.source(), "", "name is missing");
    return;
  }
  const std::optional<std::string> name = checker.ReadText(*node, "", "name");
  if (!name) return;
  const size_t length = CharacterCount(*name);
  if (name->find_first_not_of(' ') == std::string::npos) {
    checker.Error(node->source(), "", "name is empty");
  } else if (length > kMaxPresetNameLength) {
    checker.Error(node->source(), "",
                  "name has " + std::to_string(length) + " characters; at most 40");
  } else if (HasControlCharacter(*name, false)) {
    checker.Error(node->source(), "", "name must be one line without control characters");
  } else {
    preset.name = *name;
  }
}

void ReadDescription(Checker& checker, const toml::table& root, UserPreset& preset) {
  const toml::node* node = root.get("description");
  if (node == nullptr) return;
  const std::optional<std::string> text = checker.ReadText(*node, "", "description");
  if (!text) return;
  if (HasControlCharacter(*text, true)) {
    checker.Error(node->source(), "", "description must not hold control characters");
    return;
  }
  preset.description = WideFromUtf8(*text);
  if (!DescriptionFits(preset.description)) {
    checker.Error(node->source(), "",
                  "description takes " + std::to_string(DescriptionLines(preset.description)) +
                      " lines; the description box shows " + std::to_string(kDescriptionBoxLines));
  }
}

// The segments into the preset; their sum in seconds, or -1 after an error.
int64_t ReadSegments(Checker& checker, const toml::table& root, UserPreset& preset) {
  const toml::array* segments = TablesOf(checker, root, "segment");
  if (segments == nullptr) {
    if (root.get("segment") == nullptr) {
      checker.Error(root.source(), "", "no [[segment]]: a preset needs at least one");
    }
    return -1;
  }
  if (segments->size() > static_cast<size_t>(kMaxPresetSegments)) {
    checker.Error((*segments)[kMaxPresetSegments].source(), "",
                  std::to_string(segments->size()) + " segments; at most " +
                      std::to_string(kMaxPresetSegments));
    return -1;
  }
  bool good = true;
  int64_t sum = 0;
  preset.segments.assign(segments->size(), SegmentDef{});
  preset.palettes.assign(segments->size(), SegmentPalette{});
  for (size_t i = 0; i < segments->size(); ++i) {
    SegmentDef& segment = preset.segments[i];
    good = ReadSegment(checker, *(*segments)[i].as_table(), static_cast<int>(i) + 1, segment,
                       preset.palettes[i]) &&
           good;
    sum += segment.durationSeconds;
  }
  // A timeline of plain segments keeps no palettes: it sounds as it did before they existed.
  if (std::all_of(preset.palettes.begin(), preset.palettes.end(),
                  [](const SegmentPalette& p) { return p.IsPlain(); })) {
    preset.palettes.clear();
  }
  if (good && sum > kMaxPresetSeconds) {
    checker.Error(segments->source(), "",
                  "the segments add up to " + ClockText(sum) + "; at most 24:00:00");
    return -1;
  }
  return good ? sum : -1;
}

// Each segment whose levels can sum past full scale, where the sound saturates.
std::vector<std::string> LoudSegments(const UserPreset& preset) {
  std::vector<std::string> warnings;
  static const SegmentPalette kPlain;
  for (size_t i = 0; i < preset.segments.size(); ++i) {
    const SegmentPalette& palette = preset.palettes.empty() ? kPlain : preset.palettes[i];
    const double peak = PeakSum(preset.segments[i], palette);
    if (peak <= 1.0) continue;
    warnings.push_back(TerminalText(preset.path + ": warning: segment " + std::to_string(i + 1) +
                                    ": its levels can sum to " + Number(peak) +
                                    " of full scale; the loudest moments are clipped"));
  }
  return warnings;
}

// Sets the length of the preset. Without the key it is the segments' sum; with it, it may be
// shorter, so "1:00" over 90 s of segments is accepted, but not longer. A sum of -1, from faulty
// segments, skips that comparison while the range is still checked.
void ReadDuration(Checker& checker, const toml::table& root, int64_t segmentSum,
                  UserPreset& preset) {
  const toml::node* node = root.get("duration");
  if (node == nullptr) {
    if (segmentSum > 0) preset.def.durationSeconds = static_cast<int32_t>(segmentSum);
    return;
  }
  const std::optional<int64_t> value = checker.ReadTime(*node, "", "duration");
  if (!value) return;
  if (*value < 1 || *value > kMaxPresetSeconds) {
    checker.Error(node->source(), "", "duration must be from 0:01 to 24:00:00");
  } else if (segmentSum >= 0 && *value > segmentSum) {
    checker.Error(node->source(), "",
                  "duration " + ClockText(*value) + " is longer than the segments (" +
                      ClockText(segmentSum) + ")");
  } else {
    preset.def.durationSeconds = static_cast<int32_t>(*value);
  }
}

void ReadCues(Checker& checker, const toml::table& root, UserPreset& preset) {
  const toml::array* cues = TablesOf(checker, root, "cue");
  if (cues == nullptr) return;
  if (cues->size() > static_cast<size_t>(kMaxPresetCues)) {
    checker.Error(
        (*cues)[kMaxPresetCues].source(), "",
        std::to_string(cues->size()) + " cues; at most " + std::to_string(kMaxPresetCues));
    return;
  }
  preset.cues.assign(cues->size(), CueDef{0, 0, nullptr, 0.0});
  preset.cueNames.assign(cues->size(), std::string());
  preset.cuePaths.assign(cues->size(), std::string());
  preset.cueLines.assign(cues->size(), 0);
  for (size_t i = 0; i < cues->size(); ++i) {
    ReadCue(checker, *(*cues)[i].as_table(), static_cast<int>(i) + 1, preset.def.durationSeconds,
            preset);
  }
}

// A fade of the whole mix: a time, at most the preset's length; the two together too.
void ReadFades(Checker& checker, const toml::table& root, UserPreset& preset) {
  int64_t total = 0;
  for (const auto& [key, field] : {std::pair{"fade_in", &preset.def.fadeInSeconds},
                                   std::pair{"fade_out", &preset.def.fadeOutSeconds}}) {
    const toml::node* node = root.get(key);
    if (node == nullptr) continue;
    const std::optional<int64_t> value = checker.ReadTime(*node, "", key);
    if (!value) continue;
    if (*value < 0 || *value > kMaxPresetSeconds) {
      checker.Error(node->source(), "", std::string(key) + " must be from 0:00 to 24:00:00");
      continue;
    }
    *field = static_cast<int32_t>(*value);
    total += *value;
    if (preset.def.durationSeconds > 0 && total > preset.def.durationSeconds) {
      checker.Error(node->source(), "",
                    "fade_in and fade_out take " + ClockText(total) +
                        "; together at most the preset's length (" +
                        ClockText(preset.def.durationSeconds) + ")");
    }
  }
}

// Points the record at the preset's own storage: segments, palettes, cues, description and
// cue names.
void PointRecordAtStorage(UserPreset& preset) {
  PresetRecord& record = preset.def;
  record.description = preset.description.c_str();
  record.segments = preset.segments.data();
  record.segmentCount = static_cast<int32_t>(preset.segments.size());
  record.palettes = preset.palettes.empty() ? nullptr : preset.palettes.data();
  record.cues = preset.cues.data();
  record.cueCount = static_cast<int32_t>(preset.cues.size());
  for (size_t i = 0; i < preset.cues.size(); ++i) {
    preset.cues[i].fileName =
        preset.cuePaths[i].empty() ? preset.cueNames[i].c_str() : preset.cuePaths[i].c_str();
  }
}

}  // namespace

PresetFileResult ParsePresetText(std::string_view text, const std::string& path) {
  PresetFileResult result;
  Checker checker(path);
  // A byte order mark, as some editors write, is the parser's to skip; it is no stray text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view body =
      text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
  if (const std::optional<TomlTextFault> fault = PreScanToml(body)) {
    const toml::source_position at{fault->line, fault->column};
    checker.Error({at, at, nullptr}, "", fault->reason);
    result.errors = std::move(checker.errors);
    return result;
  }
  toml::parse_result parsed = toml::parse(text, path);
  if (!parsed) {
    // toml++ says "Error while parsing key-value pair: cannot redefine ..."; the place is
    // already in front, so keep what is wrong.
    std::string message(parsed.error().description());
    const std::string_view lead = "Error while parsing ";
    if (message.starts_with(lead) && message.find(": ") != std::string::npos) {
      message.erase(0, message.find(": ") + 2);
    }
    checker.Error(parsed.error().source(), "", message);
    result.errors = std::move(checker.errors);
    return result;
  }
  const toml::table& root = parsed.table();
  auto preset = std::make_unique<UserPreset>();
  preset->path = path;
  checker.OnlyKnownKeys(
      root, {"name", "description", "duration", "fade_in", "fade_out", "segment", "cue"}, "",
      "a preset file has name, description, duration, fade_in, fade_out, [[segment]] and [[cue]]");
  ReadName(checker, root, *preset);
  ReadDescription(checker, root, *preset);
  const int64_t sum = ReadSegments(checker, root, *preset);
  ReadDuration(checker, root, sum, *preset);
  ReadCues(checker, root, *preset);
  ReadFades(checker, root, *preset);
  if (!checker.errors.empty()) {
    result.errors = std::move(checker.errors);
    return result;
  }
  PointRecordAtStorage(*preset);
  result.warnings = LoudSegments(*preset);
  result.preset = std::move(preset);
  return result;
}

std::string CuePath(const std::string& name, const std::string& presetPath,
                    const std::string& sampleDirectory) {
  const std::filesystem::path given(name);
  if (given.is_absolute()) return name;
  std::error_code failed;
  const std::filesystem::path file = std::filesystem::absolute(presetPath, failed);
  const std::filesystem::path beside = file.parent_path() / given;
  // An entry there that cannot be followed (a loop of links, a folder not to be searched) is
  // still the one meant: its reader reports why where it is.
  if (std::filesystem::exists(beside, failed) || failed) return beside.string();
  return sampleDirectory + name;
}

PresetFileResult ReadPresetFile(const std::string& path, const std::string& sampleDirectory) {
  std::string text;
  std::string reason;
  if (!platform::ReadSmallFile(path, kPresetFileLimit, text, reason)) {
    PresetFileResult failed;
    failed.errors.push_back(TerminalText(path + ": " + reason));
    return failed;
  }
  PresetFileResult result =
      IsSequenceFileName(path) ? ParseSequenceFile(text, path) : ParsePresetText(text, path);
  if (result.preset == nullptr) return result;
  UserPreset& preset = *result.preset;
  for (size_t i = 0; i < preset.cues.size(); ++i) {
    preset.cuePaths[i] = CuePath(preset.cueNames[i], path, sampleDirectory);
  }
  PointRecordAtStorage(preset);
  return result;
}

}  // namespace pulsewell
