#include "presets/sbg_to_toml.h"

#include <charconv>
#include <cstdio>

#include "base/utf8.h"
#include "presets/description_box.h"

namespace pulsewell::sbg {

namespace {

constexpr size_t kMaxNameCharacters = 40;
// A silent voice keeps its position where the file's channel sounds nothing.
constexpr double kSilentCarrierHz = 200.0;

std::string Number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  std::string written(text, error == std::errc() ? end : text);
  // TOML wants a digit after a point and reads "1e+20" as a float already; "3" stays an
  // integer, which the reader takes as the same value.
  return written;
}

std::string Held(Span span) {
  if (span.from == span.to) return Number(span.from);
  return "[" + Number(span.from) + ", " + Number(span.to) + "]";
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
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

const char* WaveName(Wave wave) {
  switch (wave) {
    case Wave::Square:
      return "square";
    case Wave::Triangle:
      return "triangle";
    case Wave::Sawtooth:
      return "sawtooth";
    default:
      return "sine";
  }
}

const char* ColourName(Tone::Colour colour) {
  switch (colour) {
    case Tone::Colour::Brown:
      return "brown";
    case Tone::Colour::White:
      return "white";
    default:
      return "pink";
  }
}

bool Silent(Span span) {
  return span.from == 0.0 && span.to == 0.0;
}

// The keys of one voice; `own` for the segment's own voice, whose level is "tone" and whose
// kind is binaural, monaural or isochronic (a plain tone is a binaural one without beat).
void WriteVoice(std::string& out, const Voice& voice, bool own) {
  const std::string levelKey = own ? "tone" : "level";
  switch (voice.kind) {
    case Tone::Kind::Empty:
      if (!own) out += "kind = \"tone\"\n";
      out += "carrier = " + Number(kSilentCarrierHz) + "\n";
      if (own) out += "beat = 0\n";
      out += levelKey + " = 0\n";
      return;
    case Tone::Kind::Plain:
      out += own ? "" : "kind = \"tone\"\n";
      break;
    case Tone::Kind::Isochronic:
      out += "kind = \"isochronic\"\n";
      break;
    case Tone::Kind::Spin:
      out += "kind = \"spin\"\n";
      out += "colour = \"" + std::string(ColourName(voice.colour)) + "\"\n";
      out += "width = " + Held(voice.widthMicroseconds) + "\n";
      out += "beat = " + Held(voice.beatHz) + "\n";
      out += levelKey + " = " + Held(voice.level) + "\n";
      return;
    default:
      break;
  }
  if (voice.wave != Wave::Sine) out += "wave = \"" + std::string(WaveName(voice.wave)) + "\"\n";
  out += "carrier = " + Held(voice.carrierHz) + "\n";
  if (voice.kind != Tone::Kind::Plain || own) {
    out += "beat = " + (voice.kind == Tone::Kind::Plain ? std::string("0") : Held(voice.beatHz)) +
           "\n";
  }
  out += levelKey + " = " + Held(voice.level) + "\n";
}

}  // namespace

std::string TimelineToToml(const Sequence& sequence, const Timeline& timeline,
                           const std::string& fallbackName) {
  std::string out;
  const std::string name = sequence.name.empty() ? fallbackName : sequence.name;
  out += "name = " + Quoted(FirstCharacters(name, kMaxNameCharacters)) + "\n";
  if (!sequence.description.empty()) {
    const std::wstring fitting = FittingDescription(WideFromUtf8(sequence.description));
    out += "description = " + Quoted(Utf8FromWide(fitting.c_str())) + "\n";
  }
  for (const Segment& segment : timeline.segments) {
    out += "\n[[segment]]\nseconds = " + std::to_string(segment.seconds) + "\n";
    size_t voices = segment.voices.size();
    while (voices > 1 && segment.voices[voices - 1].kind == Tone::Kind::Empty) --voices;
    const Voice none;
    WriteVoice(out, voices > 0 ? segment.voices[0] : none, true);
    if (!Silent(segment.brown)) out += "noise = " + Held(segment.brown) + "\n";
    if (!Silent(segment.pink)) out += "pink = " + Held(segment.pink) + "\n";
    if (!Silent(segment.white)) out += "white = " + Held(segment.white) + "\n";
    if (!sequence.background.empty()) out += "mix = " + Held(segment.mix) + "\n";
    for (size_t v = 1; v < voices; ++v) {
      out += "[[segment.voice]]\n";
      WriteVoice(out, segment.voices[v], false);
    }
    for (const Bell& bell : segment.bells) {
      out += "[[segment.voice]]\nkind = \"bell\"\ncarrier = " + Number(bell.carrierHz) +
             "\nlevel = " + Number(bell.level) + "\n";
    }
  }
  if (!sequence.background.empty()) {
    out += "\n[[cue]]\nat = 0\nfile = " + Quoted(sequence.background) + "\nloops = -1\n";
  }
  return out;
}

}  // namespace pulsewell::sbg
