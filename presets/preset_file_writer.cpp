/*
 * Turns a preset record into preset file text by appending to one string from top to bottom. The
 * head goes first, then each segment with its palette and voices, then the cues, because in TOML a
 * key belongs to the last table header above it. The helpers append to that same string, so the
 * order of their calls is the layout of the file. Several values are left out when they equal a
 * default.
 */
#include "presets/preset_file_writer.h"

#include <charconv>
#include <sstream>

#include "base/utf8.h"
#include "presets/clock_text.h"
#include "presets/description_box.h"
#include "presets/palette_names.h"
#include "presets/toml.h"
#include "presets/toml_text.h"

namespace pulsewell {

namespace {

// The keys each kind has: a bell its carrier, a spin its width and colour, the rest their
// shape, carrier and beat (a tone no beat).
void WriteVoice(const VoiceDef& v, std::string& out) {
  out += "\n[[segment.voice]]\n";
  out += "kind = \"" + std::string(NameOf(v.kind)) + "\"\n";
  const bool bell = v.kind == VoiceKind::kBell;
  const bool spin = v.kind == VoiceKind::kSpin;
  if (!bell && !spin && v.wave != WaveShape::kSine)
    out += "wave = \"" + std::string(NameOf(v.wave)) + "\"\n";
  if (spin) {
    out += "width = " + TomlRamp(v.widthStartUs, v.widthEndUs) + "\n";
    if (v.colour != NoiseColour::kPink)
      out += "colour = \"" + std::string(NameOf(v.colour)) + "\"\n";
  } else {
    out += "carrier = " + TomlRamp(v.carrierStartHz, v.carrierEndHz) + "\n";
  }
  // A spin gets a beat besides its width; only a tone and a bell go without.
  if (v.kind != VoiceKind::kTone && !bell)
    out += "beat = " + TomlRamp(v.beatStartHz, v.beatEndHz) + "\n";
  out += "level = " + TomlRamp(v.levelStart, v.levelEnd) + "\n";
}

// Only what differs from a plain segment, so that a plain one reads as it always did.
void WritePalette(const SegmentPalette& palette, std::string& out) {
  if (palette.kind != VoiceKind::kBinaural)
    out += "kind = \"" + std::string(NameOf(palette.kind)) + "\"\n";
  if (palette.wave != WaveShape::kSine)
    out += "wave = \"" + std::string(NameOf(palette.wave)) + "\"\n";
  // Both ends count: a ramp from 0 to 0.4 starts at the default but must still be written.
  if (palette.pinkStart != 0.0 || palette.pinkEnd != 0.0)
    out += "pink = " + TomlRamp(palette.pinkStart, palette.pinkEnd) + "\n";
  if (palette.whiteStart != 0.0 || palette.whiteEnd != 0.0)
    out += "white = " + TomlRamp(palette.whiteStart, palette.whiteEnd) + "\n";
  // Here the value left out is 1, not 0, so a mix held at 0 is written.
  if (palette.mixStart != 1.0 || palette.mixEnd != 1.0)
    out += "mix = " + TomlRamp(palette.mixStart, palette.mixEnd) + "\n";
  // Voices come last, since a segment key written after a [[segment.voice]] header would belong to
  // that voice.
  for (const VoiceDef& v : palette.voices) WriteVoice(v, out);
}

}  // namespace

PresetFileText WritePresetText(const std::string& name, const PresetRecord& def,
                               const std::string* cueNames) {
  PresetFileText file;
  std::string& out = file.text;
  // A record without a description gives an empty text, which is still written under its key.
  const std::wstring whole = def.description != nullptr ? def.description : L"";
  const std::wstring description = FittingDescription(whole);
  // Any difference from the full text means that it was cut, which the caller learns from this
  // flag.
  file.descriptionCut = description != whole;

  out += "# A Pulsewell preset. In the preset folder (~/.config/pulsewell/presets/) it joins\n";
  out += "# the player's list; pulsewell-render plays it by its path or its name. Give it a\n";
  out += "# name of its own, so that the list tells it from the preset it came from.\n";
  out += "name = " + TomlQuoted(name) + "\n";
  out += "description = " + TomlQuoted(Utf8FromWide(description.c_str())) + "\n";
  out += "duration = \"" + ClockText(def.durationSeconds) + "\"\n";
  if (def.fadeInSeconds != 0) out += "fade_in = " + std::to_string(def.fadeInSeconds) + "\n";
  if (def.fadeOutSeconds != 0) out += "fade_out = " + std::to_string(def.fadeOutSeconds) + "\n";

  // Each ramp: a number held over the segment, or [from, to]; levels are 0 to 1.
  for (int i = 0; i < def.segmentCount; ++i) {
    const SegmentDef& s = def.segments[i];
    out += "\n[[segment]]\n";
    out += "seconds = " + std::to_string(s.durationSeconds) + "\n";
    out += "carrier = " + TomlRamp(s.carrierStartHz, s.carrierEndHz) + "\n";
    out += "beat = " + TomlRamp(s.beatStartHz, s.beatEndHz) + "\n";
    out += "tone = " + TomlRamp(s.toneLevelStart, s.toneLevelEnd) + "\n";
    out += "noise = " + TomlRamp(s.noiseLevelStart, s.noiseLevelEnd) + "\n";
    // The palettes may be null, and the segment then gets no palette keys; otherwise they run
    // parallel to the segments, one for each index.
    if (def.palettes != nullptr) WritePalette(def.palettes[i], out);
  }

  for (int i = 0; i < def.cueCount; ++i) {
    const CueDef& c = def.cues[i];
    out += "\n[[cue]]\n";
    out += "at = " + std::to_string(c.startSeconds) + "\n";
    // The names are read only here, by the cue's index, so the pointer may be null when there are
    // no cues.
    out += "file = " + TomlQuoted(cueNames[i]) + "\n";
    out += "loops = " + std::to_string(c.loopCount) + "\n";
    out += "volume = " + TomlNumber(c.volume) + "\n";
    if (c.crossfadeSeconds > 0) out += "crossfade = " + TomlNumber(c.crossfadeSeconds) + "\n";
  }
  return file;
}

}  // namespace pulsewell
