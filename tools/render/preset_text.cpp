/*
 * Builds the plain-text descriptions of presets and returns them as strings, printing nothing
 * itself. The list and the detailed view take their data from DescribeTimeline by index and go
 * back to RenderShelf for what they need beyond it, such as a user preset's path or the
 * description. The summary works from a name and a record alone, so it also serves a preset that
 * is on no shelf. Table rows are formatted into fixed buffers, where snprintf cuts an overlong row
 * instead of overrunning.
 */
#include "tools/render/preset_text.h"

#include <cstdio>

#include "base/utf8.h"
#include "presets/palette_names.h"
#include "tools/render/render_presets.h"
#include "tools/render/timeline.h"

namespace pulsewell::render {

namespace {

std::string CueCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " cue" : " cues");
}

std::string SegmentCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " segment" : " segments");
}

// A steady value is shown once: 200 to 200 gives "200", 200 to 180 gives "200 -> 180". The exact
// doubles are compared, so ends that differ only beyond FormatNumber's six digits still print as a
// ramp.
std::string Ramp(double start, double end) {
  return start == end ? FormatNumber(start) : FormatNumber(start) + " -> " + FormatNumber(end);
}

// A further voice as its kind has it: a bell's pitch, a spin's noise, width and rate, the
// others' shape, carrier and beat.
std::string VoiceText(const VoiceDef& voice) {
  std::string out(NameOf(voice.kind));
  if (voice.kind == VoiceKind::kSpin) {
    out.append(" ").append(NameOf(voice.colour)).append(" noise, width ");
    out.append(Ramp(voice.widthStartUs, voice.widthEndUs)).append(" us, beat ");
    out.append(Ramp(voice.beatStartHz, voice.beatEndHz)).append(" Hz");
  } else {
    if (voice.kind != VoiceKind::kBell) out.append(" ").append(NameOf(voice.wave));
    out.append(", carrier ").append(Ramp(voice.carrierStartHz, voice.carrierEndHz)).append(" Hz");
    // A tone names its wave but has no beat, and a bell has neither; the kinds left over show
    // both.
    if (voice.kind != VoiceKind::kTone && voice.kind != VoiceKind::kBell)
      out.append(", beat ").append(Ramp(voice.beatStartHz, voice.beatEndHz)).append(" Hz");
  }
  return out.append(", level ").append(Ramp(voice.levelStart, voice.levelEnd));
}

// The lines under a segment with a palette: its own voice's kind and shape, the colours, the
// cue mix, and one line per further voice.
std::string PaletteLines(const SegmentPalette& palette) {
  std::string out = "        own voice " + std::string(NameOf(palette.kind)) + " " +
                    std::string(NameOf(palette.wave));
  // A colour is left out only when both ends are zero, so a fade from or to silence still shows.
  // The cue mix has 1 as its unmentioned value instead, so a steady mix of 0 is printed.
  if (palette.pinkStart != 0.0 || palette.pinkEnd != 0.0)
    out += ", pink " + Ramp(palette.pinkStart, palette.pinkEnd);
  if (palette.whiteStart != 0.0 || palette.whiteEnd != 0.0)
    out += ", white " + Ramp(palette.whiteStart, palette.whiteEnd);
  if (palette.mixStart != 1.0 || palette.mixEnd != 1.0)
    out += ", cue mix " + Ramp(palette.mixStart, palette.mixEnd);
  out += "\n";
  // Further voices are numbered from 1, unlike the segments, which count from 0.
  for (size_t v = 0; v < palette.voices.size(); ++v) {
    out += "        voice " + std::to_string(v + 1) + "  " + VoiceText(palette.voices[v]) + "\n";
  }
  return out;
}

// Any negative count means endless repeats, and 0 reads the same as 1.
std::string Plays(int32_t loopCount) {
  if (loopCount < 0) return "repeats to the end";
  if (loopCount <= 1) return "plays once";
  return "plays " + std::to_string(loopCount) + " times";
}

// Breaks `text` into lines of at most `width` characters at spaces.
std::string Wrapped(const std::string& text, size_t width) {
  std::string out;
  size_t lineStart = 0;
  while (text.size() - lineStart > width) {
    // The search starts at the position just past a full line, so a line of exactly `width`
    // characters followed by a space stays whole: at width 5, "hello world" becomes "hello" and
    // "world".
    size_t cut = text.rfind(' ', lineStart + width);
    // With no space inside the current line, the word is cut at the full width. This keeps
    // `lineStart` moving forward; a cut at or before it would repeat text or never end the loop.
    if (cut == std::string::npos || cut <= lineStart) cut = lineStart + width;
    out += text.substr(lineStart, cut - lineStart) + "\n";
    // The space at a break is dropped, while a cut inside a word loses nothing.
    lineStart = text[cut] == ' ' ? cut + 1 : cut;
  }
  return out + text.substr(lineStart) + "\n";
}

// The line, without the padding the columns left at its end.
std::string Trimmed(const char* line) {
  std::string text = line;
  // For a line of nothing but spaces the search returns npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text + "\n";
}

}  // namespace

std::string PresetListText() {
  const PresetShelf& shelf = RenderShelf();
  // The largest index is Count() - 1, so a second digit is needed only from eleven presets on.
  const int indexWidth = shelf.Count() > 10 ? 2 : 1;
  std::string out;
  char line[128];
  for (int i = 0; i < shelf.Count(); ++i) {
    const Timeline timeline = DescribeTimeline(i);
    std::snprintf(line, sizeof line, "%*d  %-26s  %6s  %s", indexWidth, i, timeline.name.c_str(),
                  FormatClock(timeline.durationSeconds).c_str(),
                  CueCount(timeline.cues.size()).c_str());
    // The path of a user preset is appended to the string and not formatted into `line`, so a long
    // one is not cut at the buffer's size.
    out += line;
    // A user preset with the file it comes from.
    if (const UserPreset* user = shelf.User(i)) out += "  " + user->path;
    out += "\n";
  }
  return out;
}

std::string PresetSummaryText(const std::string& name, const PresetRecord& record) {
  return name + ", " + FormatClock(record.durationSeconds) + ", " +
         SegmentCount(static_cast<size_t>(record.segmentCount)) + ", " +
         CueCount(static_cast<size_t>(record.cueCount));
}

std::string PresetInfoText(int presetIndex) {
  const Timeline timeline = DescribeTimeline(presetIndex);
  std::string out = std::to_string(presetIndex) + "  " + timeline.name + ", " +
                    FormatClock(timeline.durationSeconds) + ", " +
                    SegmentCount(timeline.segments.size()) + ", " + CueCount(timeline.cues.size()) +
                    "\n";
  if (const UserPreset* user = RenderShelf().User(presetIndex)) out += "from " + user->path + "\n";
  // Wrapped already ends its last line, so the added newline leaves a blank line after the
  // description.
  out += Wrapped(Utf8FromWide(RenderShelf().Record(presetIndex).description), 78) + "\n";
  if (timeline.fadeInSeconds != 0 || timeline.fadeOutSeconds != 0) {
    out += "fade in " + FormatClock(timeline.fadeInSeconds) + ", fade out " +
           FormatClock(timeline.fadeOutSeconds) + "\n\n";
  }

  char line[160];
  // The column widths here have to match those of the row format in the loop below, or the
  // headings drift away from their values.
  std::snprintf(line, sizeof line, "%4s  %-15s  %-12s  %-12s  %-10s  %-10s", "seg", "time",
                "carrier Hz", "beat Hz", "tone", "noise");
  out += Trimmed(line);
  for (size_t i = 0; i < timeline.segments.size(); ++i) {
    const TimelineSegment& segment = timeline.segments[i];
    const SegmentDef& d = *segment.def;
    const std::string span =
        FormatClock(segment.startSeconds) + " - " + FormatClock(segment.endSeconds);
    std::snprintf(line, sizeof line, "%4zu  %-15s  %-12s  %-12s  %-10s  %-10s%s", i, span.c_str(),
                  Ramp(d.carrierStartHz, d.carrierEndHz).c_str(),
                  Ramp(d.beatStartHz, d.beatEndHz).c_str(),
                  Ramp(d.toneLevelStart, d.toneLevelEnd).c_str(),
                  Ramp(d.noiseLevelStart, d.noiseLevelEnd).c_str(),
                  segment.played ? "" : "  (after the end; never played)");
    out += Trimmed(line);
    // DescribeTimeline leaves the palette null for a plain segment, which then takes just its one
    // row.
    if (segment.palette != nullptr) out += PaletteLines(*segment.palette);
  }

  if (timeline.cues.empty()) return out + "\nno cues\n";
  out += "\ncues:\n";
  for (const TimelineCue& cue : timeline.cues) {
    std::snprintf(line, sizeof line, "  %6s  %-18s  %-18s  volume %s",
                  FormatClock(cue.startSeconds).c_str(), cue.fileName.c_str(),
                  Plays(cue.loopCount).c_str(), FormatNumber(cue.volume).c_str());
    std::string text = line;
    if (cue.crossfadeSeconds > 0)
      text += "  crossfade " + FormatNumber(cue.crossfadeSeconds) + " s";
    out += Trimmed(text.c_str());
  }
  return out;
}

}  // namespace pulsewell::render
