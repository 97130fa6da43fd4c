#include "presets/sbg_to_toml.h"

#include "base/utf8.h"
#include "presets/description_box.h"
#include "presets/palette_names.h"
#include "presets/preset_file.h"
#include "presets/toml_text.h"

namespace pulsewell::sbg {

namespace {

// A silent voice keeps its position where the file's channel sounds nothing.
constexpr double kSilentCarrierHz = 200.0;

std::string Held(Span span) {
  return TomlRamp(span.from, span.to);
}

std::string Quoted(std::string_view text) {
  return TomlQuoted(std::string(text));
}

std::string FirstCharacters(const std::string& text, size_t count) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count) {
      return text.substr(0, i);
    }
  }
  return text;
}

bool Silent(Span span) {
  return span.from == 0.0 && span.to == 0.0;
}

// One "key = value" line.
void Put(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = ").append(value).append("\n");
}

// A `kind = ...` line.
void PutKind(std::string& out, VoiceKind kind) {
  Put(out, "kind", Quoted(NameOf(kind)));
}

// The keys of one voice; `own` for the segment's own voice, whose level is "tone" and whose
// kind is binaural, monaural or isochronic (a plain tone is a binaural one without beat).
void WriteVoice(std::string& out, const Voice& voice, bool own) {
  const char* levelKey = own ? "tone" : "level";
  switch (voice.kind) {
    case Tone::Kind::Empty:
      if (!own) PutKind(out, VoiceKind::kTone);
      Put(out, "carrier", TomlNumber(kSilentCarrierHz));
      if (own) Put(out, "beat", "0");
      Put(out, levelKey, "0");
      return;
    case Tone::Kind::Spin:
      PutKind(out, VoiceKind::kSpin);
      Put(out, "colour", Quoted(NameOf(voice.colour)));
      Put(out, "width", Held(voice.widthMicroseconds));
      Put(out, "beat", Held(voice.beatHz));
      Put(out, levelKey, Held(voice.level));
      return;
    case Tone::Kind::Plain:
      if (!own) PutKind(out, VoiceKind::kTone);
      break;
    case Tone::Kind::Isochronic:
      PutKind(out, VoiceKind::kIsochronic);
      break;
    default:
      break;
  }
  if (voice.wave != WaveShape::kSine) Put(out, "wave", Quoted(NameOf(voice.wave)));
  Put(out, "carrier", Held(voice.carrierHz));
  if (voice.kind != Tone::Kind::Plain) {
    Put(out, "beat", Held(voice.beatHz));
  } else if (own) {
    Put(out, "beat", "0");
  }
  Put(out, levelKey, Held(voice.level));
}

}  // namespace

std::string TimelineToToml(const Sequence& sequence, const Timeline& timeline,
                           const std::string& fallbackName) {
  std::string out;
  const std::string name = sequence.name.empty() ? fallbackName : sequence.name;
  Put(out, "name", Quoted(FirstCharacters(name, kMaxPresetNameLength)));
  if (!sequence.description.empty()) {
    const std::wstring fitting = FittingDescription(WideFromUtf8(sequence.description));
    Put(out, "description", Quoted(Utf8FromWide(fitting.c_str())));
  }
  // A segment's own voice is a tone: where the file's first voice channel is ever a spin, every
  // segment's own voice stays silent and the channels follow as further voices, so that each
  // keeps its position from one segment to the next.
  bool ownSilent = false;
  for (const Segment& segment : timeline.segments) {
    ownSilent =
        ownSilent || (!segment.voices.empty() && segment.voices[0].kind == Tone::Kind::Spin);
  }
  for (const Segment& segment : timeline.segments) {
    out += "\n[[segment]]\n";
    Put(out, "seconds", std::to_string(segment.seconds));
    size_t voices = segment.voices.size();
    while (voices > 1 && segment.voices[voices - 1].kind == Tone::Kind::Empty) --voices;
    const size_t firstFurther = ownSilent ? 0 : 1;
    WriteVoice(out, voices > 0 && !ownSilent ? segment.voices[0] : Voice{}, true);
    if (!Silent(segment.brown)) Put(out, "noise", Held(segment.brown));
    if (!Silent(segment.pink)) Put(out, "pink", Held(segment.pink));
    if (!Silent(segment.white)) Put(out, "white", Held(segment.white));
    if (!sequence.background.empty()) Put(out, "mix", Held(segment.mix));
    for (size_t v = firstFurther; v < voices; ++v) {
      out += "[[segment.voice]]\n";
      WriteVoice(out, segment.voices[v], false);
    }
    for (const Bell& bell : segment.bells) {
      out += "[[segment.voice]]\n";
      PutKind(out, VoiceKind::kBell);
      Put(out, "carrier", TomlNumber(bell.carrierHz));
      Put(out, "level", TomlNumber(bell.level));
    }
  }
  if (!sequence.background.empty()) {
    out += "\n[[cue]]\n";
    Put(out, "at", "0");
    Put(out, "file", Quoted(sequence.background));
    Put(out, "loops", "-1");
  }
  return out;
}

}  // namespace pulsewell::sbg
