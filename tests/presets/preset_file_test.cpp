// The preset file reader: a good file into the catalogue record, each kind of bad file into
// its message, odd files refused without waiting, and every built-in through the writer and
// back into the same record.
#include "presets/preset_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "presets/clock_text.h"
#include "presets/description_box.h"
#include "presets/preset_file_writer.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell {
namespace {

// The segments last 120 + 150 = 270 s and the duration only 240, so the sample also covers a
// preset that ends inside its last segment. Values come both as single numbers and as [from, to].
constexpr const char* kGood = R"(name = "Focus ramp"
description = "Up from alpha to beta."
duration = "4:00"

[[segment]]
seconds = 120
carrier = [200, 100]
beat = [10, 18]
noise = [0, 0.4]

[[segment]]
seconds = "2:30"
carrier = 100
beat = 18
tone = [0.5, 0]

[[cue]]
at = "0:10"
file = "waterrunning.wav"
loops = -1
volume = 0.9
crossfade = 2.5
)";

TEST(PresetFile, ReadsEveryKeyIntoTheRecordWithTheDefaults) {
  const PresetFileResult read = ParsePresetText(kGood, "focus.toml");
  // The message is streamed only when the check fails, so errors[0] is not touched while the list
  // is empty. The other tests here use the same form.
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  const UserPreset& preset = *read.preset;
  EXPECT_EQ(preset.name, "Focus ramp");
  EXPECT_EQ(preset.description, L"Up from alpha to beta.");
  EXPECT_STREQ(preset.def.description, L"Up from alpha to beta.");
  // The given "4:00" wins over the 270 s of the segments.
  EXPECT_EQ(preset.def.durationSeconds, 240);

  const SegmentDef& first = preset.def.segments[0];
  EXPECT_EQ(first.durationSeconds, 120);
  EXPECT_EQ(first.carrierStartHz, 200);
  EXPECT_EQ(first.carrierEndHz, 100);
  EXPECT_EQ(first.beatStartHz, 10);
  EXPECT_EQ(first.beatEndHz, 18);
  EXPECT_EQ(first.toneLevelStart, 0.5);  // default
  EXPECT_EQ(first.toneLevelEnd, 0.5);
  EXPECT_EQ(first.noiseLevelStart, 0.0);
  EXPECT_EQ(first.noiseLevelEnd, 0.4);
  const SegmentDef& second = preset.def.segments[1];
  // "2:30" is 2 x 60 + 30; the first segment gives its length as a plain number instead.
  EXPECT_EQ(second.durationSeconds, 150);
  // A single number fills both ends of the ramp, so a constant needs no form of its own in the
  // record.
  EXPECT_EQ(second.carrierStartHz, 100);
  EXPECT_EQ(second.carrierEndHz, 100);
  EXPECT_EQ(second.toneLevelEnd, 0.0);
  EXPECT_EQ(second.noiseLevelStart, 0.0);  // default
  EXPECT_EQ(preset.def.segmentCount, 2);
  EXPECT_EQ(preset.def.palettes, nullptr);  // plain segments only

  const CueDef& cue = preset.def.cues[0];
  EXPECT_EQ(cue.startSeconds, 10);
  EXPECT_EQ(cue.loopCount, -1);
  EXPECT_EQ(cue.volume, 0.9);
  EXPECT_EQ(cue.crossfadeSeconds, 2.5);
  // Parsing text alone leaves the cue's name as written, with no folder put before it.
  EXPECT_STREQ(cue.fileName, "waterrunning.wav");
  EXPECT_EQ(preset.def.cueCount, 1);
  EXPECT_EQ(preset.def.fadeInSeconds, 0);
  EXPECT_EQ(preset.def.fadeOutSeconds, 0);
}

// A missing duration becomes the sum of the segments, here 60 + 30 = 90 s, and a missing
// description an empty text rather than an error.
TEST(PresetFile, DefaultsTheDurationToTheSegmentsAndTheCueToOncePlayedAtFullVolume) {
  const PresetFileResult read = ParsePresetText(
      "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n"
      "[[segment]]\nseconds = 30\ncarrier = 200\nbeat = 4\n[[cue]]\nat = 0\nfile = \"a.wav\"\n",
      "x.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  EXPECT_EQ(read.preset->def.durationSeconds, 90);
  EXPECT_EQ(read.preset->description, L"");
  EXPECT_EQ(read.preset->def.cues[0].loopCount, 1);
  EXPECT_EQ(read.preset->def.cues[0].volume, 1.0);
}

TEST(PresetFile, ReadsThePaletteOfASegmentAndItsVoicesAndTheFades) {
  const PresetFileResult read = ParsePresetText(
      "name = \"x\"\nfade_in = 10\nfade_out = \"0:20\"\n"
      "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n"
      "[[segment]]\nseconds = 60\ncarrier = 300\nbeat = [6, 3]\nkind = \"isochronic\"\n"
      "wave = \"square\"\npink = [0, 0.3]\nwhite = 0.1\n"
      "[[segment.voice]]\nkind = \"tone\"\nwave = \"triangle\"\ncarrier = [100, 150]\n"
      "[[segment.voice]]\nkind = \"monaural\"\ncarrier = 400\nbeat = 8\nlevel = [0.1, 0.2]\n",
      "x.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  const PresetRecord& def = read.preset->def;
  EXPECT_EQ(def.fadeInSeconds, 10);
  EXPECT_EQ(def.fadeOutSeconds, 20);
  ASSERT_EQ(def.segmentCount, 2);
  // One segment with a palette key gives the whole preset a palette array. It runs parallel to the
  // segments, so the first, which has no such key, gets an entry that says it is plain.
  ASSERT_NE(def.palettes, nullptr);
  EXPECT_TRUE(def.palettes[0].IsPlain());
  const SegmentPalette& palette = def.palettes[1];
  EXPECT_EQ(palette.kind, VoiceKind::kIsochronic);
  EXPECT_EQ(palette.wave, WaveShape::kSquare);
  EXPECT_EQ(palette.pinkStart, 0.0);
  EXPECT_EQ(palette.pinkEnd, 0.3);
  // A single number for white fills start and end alike, as for carrier and beat.
  EXPECT_EQ(palette.whiteStart, 0.1);
  EXPECT_EQ(palette.whiteEnd, 0.1);
  ASSERT_EQ(palette.voices.size(), 2u);
  const VoiceDef& tone = palette.voices[0];
  EXPECT_EQ(tone.kind, VoiceKind::kTone);
  EXPECT_EQ(tone.wave, WaveShape::kTriangle);
  EXPECT_EQ(tone.carrierStartHz, 100);
  EXPECT_EQ(tone.carrierEndHz, 150);
  // A tone takes no beat, and the record then holds 0 for it.
  EXPECT_EQ(tone.beatStartHz, 0);
  EXPECT_EQ(tone.levelStart, 0.5);  // default
  const VoiceDef& monaural = palette.voices[1];
  EXPECT_EQ(monaural.kind, VoiceKind::kMonaural);
  EXPECT_EQ(monaural.beatEndHz, 8);
  EXPECT_EQ(monaural.levelEnd, 0.2);
  // 0.5 + 0.5 + 0.2 + 0.3 of pink + 0.05 of white: past full scale, a warning, not an error.
  ASSERT_EQ(read.warnings.size(), 1u);
  EXPECT_EQ(read.warnings[0],
            "x.toml: warning: segment 2: its levels can sum to 1.55 of full scale; the loudest "
            "moments are clipped");
}

TEST(PresetFile, WarnsOfPlainSegmentsThatCanPassFullScale) {
  // tone + noise/2 past 1, which used to wrap around.
  const PresetFileResult read = ParsePresetText(
      "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\ntone = 1\nnoise = 0.2\n"
      "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\ntone = 0.5\nnoise = 1\n",
      "x.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  // Segment 1 can reach 1 + 0.2 / 2 = 1.1 and is named. Segment 2 comes to 0.5 + 1 / 2 = 1
  // exactly, which is not past full scale, so one warning is right.
  ASSERT_EQ(read.warnings.size(), 1u);
  EXPECT_NE(read.warnings[0].find("segment 1: its levels can sum to 1.1 of full scale"),
            std::string::npos)
      << read.warnings[0];
}

TEST(PresetFile, ALongTimelineIsNotBoundToTheCataloguesSlots) {
  std::string text = "name = \"x\"\n";
  // A different carrier per segment, 100 to 1099, lets the check on the last one show that order
  // and position survived.
  for (int i = 0; i < 1000; ++i) {
    text += "[[segment]]\nseconds = 2\ncarrier = " + std::to_string(100 + i) + "\nbeat = 4\n";
  }
  // 100 cues is just the most a file may have; the table of bad files tries 101.
  for (int i = 0; i < 100; ++i)
    text += "[[cue]]\nat = " + std::to_string(i) + "\nfile = \"a.wav\"\n";
  const PresetFileResult read = ParsePresetText(text, "long.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  const PresetRecord& def = read.preset->def;
  ASSERT_EQ(def.segmentCount, 1000);
  EXPECT_EQ(def.segments[999].carrierStartHz, 1099);
  EXPECT_EQ(def.durationSeconds, 2000);
  ASSERT_EQ(def.cueCount, 100);
  EXPECT_EQ(def.cues[99].startSeconds, 99);
  // The cue names are held by pointer, so this also shows that the last pointer still leads to its
  // text after all the names were gathered.
  EXPECT_STREQ(def.cues[99].fileName, "a.wav");
}

// One segment that plays: the base of most bad files below.
std::string With(const std::string& top, const std::string& segment = "",
                 const std::string& rest = "") {
  return "name = \"x\"\n" + top + "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n" + segment +
         rest;
}

// Builds the long and deeply nested inputs; zero times gives an empty text.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One row of the table. The text is a std::string because one row holds zero bytes, at which a
// plain C string would end.
struct BadFile {
  const char* what;
  std::string text;
  // Compared in full, with file, line, column and wording, so a changed message needs its row
  // changed too.
  std::string message;  // the first error, whole
};

// Called by GoogleTest when it prints a parameter. Without it a failing row would dump its text,
// which for the deepest key runs to half a million characters.
void PrintTo(const BadFile& bad, std::ostream* out) {
  *out << bad.what;
}

class BadPresetFile : public testing::TestWithParam<BadFile> {};

// A refused file gives no preset at all, not a partly filled one. Only the first error is
// compared, as some of the files may well cause further ones.
TEST_P(BadPresetFile, IsRefusedWithItsPlaceAndReason) {
  const BadFile& bad = GetParam();
  // The name passed here is only the label put before the messages; the text comes from the row.
  const PresetFileResult read = ParsePresetText(bad.text, "focus.toml");
  EXPECT_EQ(read.preset, nullptr);
  ASSERT_FALSE(read.errors.empty());
  EXPECT_EQ(read.errors[0], bad.message);
}

// Four lines, and the cue below is three. The places of the messages about too many segments or
// cues are counted from these lengths, so a line added here moves them.
const std::string kSegment = "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n";
const std::string kCue = "[[cue]]\nat = 1\nfile = \"a.wav\"\n";

INSTANTIATE_TEST_SUITE_P(
    Table, BadPresetFile,
    testing::Values(
        BadFile{"no name", "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n",
                "focus.toml:1:1: name is missing"},
        BadFile{"no segment", "name = \"x\"\n",
                "focus.toml:1:1: no [[segment]]: a preset needs at least one"},
        BadFile{"segment without seconds", "name = \"x\"\n[[segment]]\ncarrier = 200\nbeat = 4\n",
                "focus.toml:2:1: segment 1: seconds is missing"},
        BadFile{"segment without beat", "name = \"x\"\n[[segment]]\nseconds = 1\ncarrier = 200\n",
                "focus.toml:2:1: segment 1: beat is missing"},
        BadFile{"cue without file", With("", "", "[[cue]]\nat = 1\n"),
                "focus.toml:6:1: cue 1: file is missing"},
        BadFile{"beat as text", With("", "", kSegment + "beat2 = 1\n"),
                "focus.toml:10:1: segment 2: unknown key 'beat2'; a segment has seconds, "
                "carrier, beat, tone, noise, kind, wave, pink, white, mix and [[segment.voice]]"},
        BadFile{"ramp of three",
                "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = [1, 2, 3]\n",
                "focus.toml:5:8: segment 1: beat must be a number or [from, to]"},
        BadFile{"ramp of a text",
                "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = \"fast\"\n",
                "focus.toml:5:8: segment 1: beat must be a number or [from, to]"},
        BadFile{"name as a number", "name = 7\n" + kSegment,
                "focus.toml:1:8: name must be a text in quotes"},
        BadFile{"segment as one table", "name = \"x\"\n[segment]\nseconds = 1\n",
                "focus.toml:2:1: segment must be written as [[segment]] tables"},
        BadFile{"fractional seconds",
                With("", "", "[[segment]]\nseconds = 1.5\ncarrier = 200\nbeat = 4\n"),
                "focus.toml:7:11: segment 2: seconds must be whole seconds or a time in "
                "quotes, \"m:ss\" or \"h:mm:ss\""},
        BadFile{"malformed clock", With("duration = \"1:5\"\n"),
                "focus.toml:2:12: duration must be whole seconds or a time in quotes, "
                "\"m:ss\" or \"h:mm:ss\""},
        BadFile{"zero seconds", "name = \"x\"\n[[segment]]\nseconds = 0\ncarrier = 200\nbeat = 4\n",
                "focus.toml:3:11: segment 1: seconds must be from 1 to 86400 (24 hours)"},
        BadFile{
            "duration over 24 h",
            "name = \"x\"\nduration = 86401\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n",
            "focus.toml:2:12: duration must be from 0:01 to 24:00:00"},
        BadFile{"segments over 24 h",
                "name = \"x\"\n" +
                    Repeated("[[segment]]\nseconds = 50000\ncarrier = 200\nbeat = 4\n", 2),
                "focus.toml:2:1: the segments add up to 27:46:40; at most 24:00:00"},
        BadFile{"duration past the segments", With("duration = \"1:01\"\n"),
                "focus.toml:2:12: duration 1:01 is longer than the segments (1:00)"},
        BadFile{"tone above 1", With("", "tone = [0.5, 1.5]\n"),
                "focus.toml:6:8: segment 1: tone must be within 0 to 1"},
        BadFile{"noise below 0", With("", "noise = -0.1\n"),
                "focus.toml:6:9: segment 1: noise must be within 0 to 1"},
        BadFile{"volume above 1", With("", "", kCue + "volume = 2\n"),
                "focus.toml:9:10: cue 1: volume must be a number within 0 to 1"},
        BadFile{"crossfade over a minute", With("", "", kCue + "crossfade = 61\n"),
                "focus.toml:9:13: cue 1: crossfade must be a number of seconds within 0 to 60"},
        BadFile{"loops below -1", With("", "", kCue + "loops = -2\n"),
                "focus.toml:9:9: cue 1: loops must be a whole number: 0 or 1 plays once, n n "
                "times, -1 endlessly"},
        BadFile{"cue at the end", With("", "", "[[cue]]\nat = 60\nfile = \"a.wav\"\n"),
                "focus.toml:7:6: cue 1: at must be from 0:00 to before the end (1:00)"},
        BadFile{"right ear below 1 Hz mid-ramp",
                "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = [200, 5]\nbeat = [4, 9]\n",
                "focus.toml:2:1: segment 1: the right ear (carrier - beat/2) comes to 0.5 Hz "
                "at the end; both ears must stay within 1 Hz to 20 kHz"},
        BadFile{"negative ear", "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 2\nbeat = 10\n",
                "focus.toml:2:1: segment 1: the right ear (carrier - beat/2) comes to -3 Hz "
                "at the start; both ears must stay within 1 Hz to 20 kHz"},
        BadFile{"left ear above 20 kHz",
                "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 19999\nbeat = 4\n",
                "focus.toml:2:1: segment 1: the left ear (carrier + beat/2) comes to 20001 Hz "
                "at the start; both ears must stay within 1 Hz to 20 kHz"},
        BadFile{"10001 segments", "name = \"x\"\n" + Repeated(kSegment, 10001),
                "focus.toml:40002:1: 10001 segments; at most 10000"},
        BadFile{"101 cues", With("duration = 60\n", "", Repeated(kCue, 101)),
                "focus.toml:307:1: 101 cues; at most 100"},
        BadFile{"unknown kind", With("", "kind = \"binaurall\"\n"),
                "focus.toml:6:8: segment 1: kind must be \"binaural\", \"monaural\" or "
                "\"isochronic\""},
        BadFile{"a segment is never a tone", With("", "kind = \"tone\"\n"),
                "focus.toml:6:8: segment 1: kind must be \"binaural\", \"monaural\" or "
                "\"isochronic\""},
        BadFile{"wave not a text", With("", "wave = 2\n"),
                "focus.toml:6:8: segment 1: wave must be \"sine\", \"square\", \"triangle\" or "
                "\"sawtooth\""},
        BadFile{"pink above 1", With("", "pink = [0, 1.5]\n"),
                "focus.toml:6:8: segment 1: pink must be within 0 to 1"},
        BadFile{"white NaN", With("", "white = nan\n"),
                "focus.toml:6:9: segment 1: white must be a finite number"},
        BadFile{"isochronic beat above 100 Hz",
                "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 400\nbeat = 150\n"
                "kind = \"isochronic\"\n",
                "focus.toml:5:8: segment 1: an isochronic beat must stay within 0.5 to 100 Hz; "
                "it comes to 150"},
        BadFile{"isochronic beat too slow",
                "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = [4, 0.2]\n"
                "kind = \"isochronic\"\n",
                "focus.toml:5:8: segment 1: an isochronic beat must stay within 0.5 to 100 Hz; "
                "it comes to 0.2"},
        BadFile{"voice unknown key",
                With("", "[[segment.voice]]\ncarrier = 300\nbeat = 4\nlevle = 0.2\n"),
                "focus.toml:9:1: segment 1: voice 1: unknown key 'levle'; a voice has kind, "
                "wave, carrier, beat, level, width and colour"},
        BadFile{"voice duplicate key",
                With("", "[[segment.voice]]\ncarrier = 300\ncarrier = 301\nbeat = 4\n"),
                "focus.toml:8:11: cannot redefine existing integer 'carrier'"},
        BadFile{"a tone with a beat",
                With("", "[[segment.voice]]\nkind = \"tone\"\ncarrier = 300\nbeat = 4\n"),
                "focus.toml:9:8: segment 1: voice 1: a tone has no beat"},
        BadFile{"voice without a beat", With("", "[[segment.voice]]\ncarrier = 300\n"),
                "focus.toml:6:1: segment 1: voice 1: beat is missing"},
        BadFile{"voice kind", With("", "[[segment.voice]]\nkind = \"chord\"\ncarrier = 300\n"),
                "focus.toml:7:8: segment 1: voice 1: kind must be \"binaural\", \"monaural\", "
                "\"isochronic\", \"tone\", \"bell\" or \"spin\""},
        BadFile{"bell with a beat",
                With("", "[[segment.voice]]\nkind = \"bell\"\ncarrier = 300\nbeat = 4\n"),
                "focus.toml:9:8: segment 1: voice 1: a bell has no beat"},
        BadFile{"bell with a wave",
                With("", "[[segment.voice]]\nkind = \"bell\"\ncarrier = 300\nwave = \"square\"\n"),
                "focus.toml:9:8: segment 1: voice 1: a bell has no wave: it rings as a sine"},
        BadFile{"bell whose pitch ramps",
                With("", "[[segment.voice]]\nkind = \"bell\"\ncarrier = [300, 400]\n"),
                "focus.toml:8:11: segment 1: voice 1: a bell's carrier is one number, held: it is "
                "struck once"},
        BadFile{
            "spin with a carrier",
            With("", "[[segment.voice]]\nkind = \"spin\"\ncarrier = 300\nwidth = 500\nbeat = 1\n"),
            "focus.toml:8:11: segment 1: voice 1: a spin has no carrier"},
        BadFile{
            "spin of a colour there is not",
            With("",
                 "[[segment.voice]]\nkind = \"spin\"\nwidth = 500\nbeat = 1\ncolour = \"blue\"\n"),
            "focus.toml:10:10: segment 1: voice 1: colour must be \"pink\", \"brown\" or "
            "\"white\""},
        BadFile{"spin without a width", With("", "[[segment.voice]]\nkind = \"spin\"\nbeat = 1\n"),
                "focus.toml:6:1: segment 1: voice 1: width is missing"},
        BadFile{"spin of no width",
                With("", "[[segment.voice]]\nkind = \"spin\"\nwidth = 0\nbeat = 1\n"),
                "focus.toml:8:9: segment 1: voice 1: width must be above 0 and at most 10000 "
                "microseconds"},
        BadFile{"spin wider than 10 ms",
                With("", "[[segment.voice]]\nkind = \"spin\"\nwidth = [100, 20000]\nbeat = 1\n"),
                "focus.toml:8:9: segment 1: voice 1: width must be above 0 and at most 10000 "
                "microseconds"},
        BadFile{"spin faster than 100 Hz",
                With("", "[[segment.voice]]\nkind = \"spin\"\nwidth = 500\nbeat = -150\n"),
                "focus.toml:9:8: segment 1: voice 1: a spin's beat must stay within -100 to 100 "
                "Hz; it comes to -150"},
        BadFile{"width on a tone",
                With("", "[[segment.voice]]\nkind = \"tone\"\ncarrier = 300\nwidth = 500\n"),
                "focus.toml:9:9: segment 1: voice 1: only a spin has a width"},
        BadFile{"cue mix above 1", With("", "mix = [1, 1.5]\n"),
                "focus.toml:6:7: segment 1: mix must be within 0 to 1"},
        BadFile{"voice level above 1",
                With("", "[[segment.voice]]\ncarrier = 300\nbeat = 4\nlevel = 2\n"),
                "focus.toml:9:9: segment 1: voice 1: level must be within 0 to 1"},
        BadFile{"second voice's ear above 20 kHz",
                With("",
                     "[[segment.voice]]\ncarrier = 300\nbeat = 4\n"
                     "[[segment.voice]]\ncarrier = [300, 19999]\nbeat = 4\n"),
                "focus.toml:9:1: segment 1: voice 2: the left ear (carrier + beat/2) comes to "
                "20001 Hz at the end; both ears must stay within 1 Hz to 20 kHz"},
        BadFile{"a tone below 1 Hz",
                With("", "[[segment.voice]]\nkind = \"tone\"\ncarrier = 0.5\n"),
                "focus.toml:8:11: segment 1: voice 1: the carrier comes to 0.5 Hz; it must stay "
                "within 1 Hz to 20 kHz"},
        BadFile{"16 further voices",
                With("", Repeated("[[segment.voice]]\nkind = \"tone\"\ncarrier = 300\n", 16)),
                "focus.toml:51:1: segment 1: 16 voices; at most 15 beside the segment's own"},
        BadFile{"voice not a table", With("", "voice = 3\n"),
                "focus.toml:6:9: segment 1: voice must be written as [[segment.voice]] tables"},
        BadFile{"fade_in not a time", With("fade_in = 1.5\n"),
                "focus.toml:2:11: fade_in must be whole seconds or a time in quotes, \"m:ss\" or "
                "\"h:mm:ss\""},
        BadFile{"fades longer than the preset", With("fade_in = 40\nfade_out = 30\n"),
                "focus.toml:3:12: fade_in and fade_out take 1:10; together at most the preset's "
                "length (1:00)"},
        BadFile{"cue file with an escape sequence",
                With("", "", "[[cue]]\nat = 1\nfile = \"\\u001b[2Ja.wav\"\n"),
                "focus.toml:8:8: cue 1: file must be one line without control characters"},
        // A message never carries the file's control characters to the terminal.
        BadFile{"unknown key with an escape sequence", With("\"\\u001b]0;x\\u0007\" = 1\n"),
                "focus.toml:2:1: unknown key '\\u001B]0;x\\u0007'; a preset file has name, "
                "description, duration, fade_in, fade_out, [[segment]] and [[cue]]"},
        // C1 controls too: U+009B is CSI to a terminal.
        BadFile{"name with a C1 control", "name = \"a\\u009b2J\"\n" + kSegment,
                "focus.toml:1:8: name must be one line without control characters"},
        BadFile{"description with a C1 control",
                With("description = \"a\xc2\x9b"
                     "2J\"\n"),
                "focus.toml:2:15: description must not hold control characters"},
        BadFile{"cue file with a C1 control",
                With("", "", "[[cue]]\nat = 1\nfile = \"\\u009b[2Ja.wav\"\n"),
                "focus.toml:8:8: cue 1: file must be one line without control characters"},
        BadFile{"unknown key with a C1 control", With("\"\\u009b]0;x\" = 1\n"),
                "focus.toml:2:1: unknown key '\\u009B]0;x'; a preset file has name, "
                "description, duration, fade_in, fade_out, [[segment]] and [[cue]]"},
        BadFile{"unknown top-level key", With("durration = 60\n"),
                "focus.toml:2:1: unknown key 'durration'; a preset file has name, "
                "description, duration, fade_in, fade_out, [[segment]] and [[cue]]"},
        BadFile{"not a number", With("", "", "[[segment]]\nseconds = 1\ncarrier = nan\nbeat = 4\n"),
                "focus.toml:8:11: segment 2: carrier must be a finite number"},
        BadFile{"infinity",
                With("", "", "[[segment]]\nseconds = 1\ncarrier = 200\nbeat = [4, -inf]\n"),
                "focus.toml:9:12: segment 2: beat must be a finite number"},
        BadFile{"duplicate key", "name = \"x\"\nname = \"y\"\n",
                "focus.toml:2:8: cannot redefine existing string 'name'"},
        BadFile{"binary garbage",
                std::string("\x7f"
                            "ELF\x02\x01\x01\0\0\0",
                            10),
                "focus.toml:1:1: expected keys, tables, whitespace or comments, saw '\\u007F'"},
        BadFile{"a letter beyond ASCII outside quotes", "name = \"x\"\n\xcc\xaa\n",
                "focus.toml:2:1: characters beyond ASCII belong in a text in quotes or in a "
                "comment"},
        BadFile{"one after a line-ending backslash", "name = \"\"\"\\\n  \xc2\xa7\"\"\"\n",
                "focus.toml:2:3: characters beyond ASCII belong in a text in quotes or in a "
                "comment"},
        // toml++ recurses once per level: nesting past 100 levels is refused before it.
        BadFile{"a key nested 250,000 levels deep", With(Repeated("a.", 250000) + "a = 1\n"),
                "focus.toml:2:200: tables, keys and values nest more than 100 levels deep"},
        BadFile{"a deep table header", With("", "", "[" + Repeated("a.", 60) + "a]\n"),
                "focus.toml:6:101: tables, keys and values nest more than 100 levels deep"},
        BadFile{"a deep array of tables", With("", "", "[[" + Repeated("a.", 60) + "a]]\n"),
                "focus.toml:6:102: tables, keys and values nest more than 100 levels deep"},
        BadFile{"a deep key under a deep header",
                With("", "", "[" + Repeated("a.", 30) + "a]\n" + Repeated("b.", 60) + "b = 1\n"),
                "focus.toml:7:76: tables, keys and values nest more than 100 levels deep"},
        BadFile{"a deep key in an inline table", With("x = {" + Repeated("a.", 150) + "a = 1}\n"),
                "focus.toml:2:203: tables, keys and values nest more than 100 levels deep"},
        BadFile{"a deep key of quoted segments", With(Repeated("\"\".", 150) + "\"\" = 1\n"),
                "focus.toml:2:300: tables, keys and values nest more than 100 levels deep"},
        BadFile{"deep arrays", With("x = " + Repeated("[", 150) + Repeated("]", 150) + "\n"),
                "focus.toml:2:104: tables, keys and values nest more than 100 levels deep"},
        BadFile{"deep inline tables",
                With("x = " + Repeated("{a = ", 150) + "1" + Repeated("}", 150) + "\n"),
                "focus.toml:2:500: tables, keys and values nest more than 100 levels deep"},
        BadFile{"a key 40 levels deep is only unknown", With(Repeated("a.", 40) + "a = 1\n"),
                "focus.toml:2:1: unknown key 'a'; a preset file has name, description, "
                "duration, fade_in, fade_out, [[segment]] and [[cue]]"},
        BadFile{"name too long", "name = \"" + std::string(41, 'n') + "\"\n" + kSegment,
                "focus.toml:1:8: name has 41 characters; at most 40"},
        BadFile{"empty name", "name = \"  \"\n" + kSegment, "focus.toml:1:8: name is empty"},
        BadFile{"name on two lines", "name = \"a\\nb\"\n" + kSegment,
                "focus.toml:1:8: name must be one line without control characters"},
        BadFile{"description too long",
                With("description = \"" + Repeated("a few words ", 60) + "\"\n"),
                "focus.toml:2:15: description takes 18 lines; the description box shows 6"}),
    [](const testing::TestParamInfo<BadFile>& test) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "no
      // name" becomes no_name. The names must also differ from one another after this change, so
      // two labels may not differ in punctuation alone.
      std::string name;
      for (const char c : std::string(test.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(PresetFile, TakesLettersBeyondAsciiInTextsAndComments) {
  // The letters stand in comments, a quoted name, a literal ''' text and a """ text. The cue's
  // file uses a line-ending backslash, which swallows the newline and the three spaces after it.
  const PresetFileResult read = ParsePresetText(
      "# Gr\u00fc\u00dfe\nname = \"Caf\u00e9\"\ndescription = '''\n\u00e9t\u00e9 \"\"'''  # "
      "\u00e9\n"
      "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n"
      "[[cue]]\nat = 0\nfile = \"\"\"\\\n   x\u00e9.wav\"\"\"\n",
      "x.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  EXPECT_EQ(read.preset->name, "Caf\u00e9");
  // The newline right after the opening ''' is dropped, and the two double quotes inside stay
  // plain characters, since a literal text knows no escapes.
  EXPECT_EQ(read.preset->description, L"\u00e9t\u00e9 \"\"");
  EXPECT_EQ(read.preset->cueNames[0], "x\u00e9.wav");
}

TEST(PresetFile, TakesTheByteOrderMarkAnEditorWritesFirst) {
  const std::string bom = "\xEF\xBB\xBF";
  // One mark at the very start is skipped and must not end up in the first key, or the name would
  // count as missing.
  const PresetFileResult read = ParsePresetText(bom + With(""), "x.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  EXPECT_EQ(read.preset->name, "x");
  // Its errors keep their places; a mark anywhere else is still stray.
  const PresetFileResult bad = ParsePresetText(bom + With("", "tone = 3\n"), "x.toml");
  ASSERT_FALSE(bad.errors.empty());
  EXPECT_EQ(bad.errors[0], "x.toml:6:8: segment 1: tone must be within 0 to 1");
  // Only one mark is skipped. The second is reported at 1:1, which shows that the first one took
  // up no column.
  const PresetFileResult twice = ParsePresetText(bom + bom + With(""), "x.toml");
  ASSERT_FALSE(twice.errors.empty());
  EXPECT_EQ(twice.errors[0],
            "x.toml:1:1: characters beyond ASCII belong in a text in quotes or in a comment");
}

TEST(PresetFile, NamesEveryErrorOfAFileNotOnlyTheFirst) {
  const PresetFileResult read = ParsePresetText(
      "name = \"x\"\n[[segment]]\nseconds = 0\ncarrier = 200\nbeat = 4\n"
      "[[segment]]\nseconds = 10\ncarrier = 200\nbeat = 4\ntone = 3\n",
      "focus.toml");
  // The zero length in the first segment must not stop the reader before the second, so that a
  // user can mend a file in one go.
  ASSERT_EQ(read.errors.size(), 2u);
  EXPECT_EQ(read.errors[1], "focus.toml:10:8: segment 2: tone must be within 0 to 1");
}

TEST(PresetFile, ClockTexts) {
  // Minutes may pass 59 when no hours are given: "90:05" is 90 x 60 + 5 = 5405. With hours they
  // need two digits below 60, so "1:60:00" and "1:5:00" give -1, the answer for a text that is no
  // clock time. A bare "10" has no colon and is refused too.
  const std::pair<const char*, int64_t> cases[] = {
      {"0:10", 10},        {"25:00", 1500}, {"90:05", 5405}, {"1:30:00", 5400},
      {"24:00:00", 86400}, {"1:5", -1},     {"1:60", -1},    {"1:60:00", -1},
      {"1:5:00", -1},      {":10", -1},     {"10", -1},      {"1:00:00:00", -1},
      {"a:bc", -1},        {"", -1},        {"-1:00", -1},   {"1: 00", -1}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseClockText(text), seconds) << text;
}

// GoogleTest makes a new fixture object for each test, so the files of one are not seen by the
// other.
class OddFiles : public testing::Test {
 protected:
  std::string Path(const char* name) const { return (folder.Path() / name).string(); }
  test::TemporaryDirectory folder;
};

TEST_F(OddFiles, AreRefusedWithTheirReasonWithoutWaiting) {
  // A plain open of a FIFO for reading waits until something opens it for writing. Nothing does so
  // here, so a reader that opened it that way would hang the test.
  ASSERT_EQ(mkfifo(Path("fifo.toml").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.toml"));
  // A link that points to itself cannot be resolved, and the system's own error text is what the
  // reader passes on.
  std::filesystem::create_symlink("loop.toml", Path("loop.toml"));
  {
    // The inner block closes the stream, so the 10 MiB are on disk before the file is read.
    std::ofstream big(Path("big.toml"));
    big << "name = \"" << std::string(10 * 1024 * 1024, 'x') << "\"\n";
  }
  // The reasons for the loop and the missing file are the system's error texts; the others are the
  // reader's own.
  const std::pair<const char*, const char*> cases[] = {
      {"fifo.toml", "a FIFO, not a regular file"},
      {"folder.toml", "a directory, not a file"},
      {"loop.toml", "Too many levels of symbolic links"},
      {"big.toml", "larger than 1024 KiB"},
      {"missing.toml", "No such file or directory"}};
  for (const auto& [name, reason] : cases) {
    const PresetFileResult read = ReadPresetFile(Path(name), "/samples/");
    // There is one error and no more: a file that could not be read is not parsed as well, which
    // would add complaints about its content.
    ASSERT_EQ(read.errors.size(), 1u) << name;
    // The path is followed by the reason without line or column, as no place in a text is meant.
    EXPECT_EQ(read.errors[0], Path(name) + ": " + reason);
  }
}

TEST_F(OddFiles, CuesAreFoundBesideTheFileThenAmongTheProgramsSamples) {
  // The temporary stream closes at the end of the statement. Four bytes are no playable wave, but
  // looking up a cue only needs the file to be there.
  std::ofstream(Path("mine.wav")) << "RIFF";
  std::filesystem::create_symlink("loop.wav", Path("loop.wav"));
  // Four cues for four ways of being found: beside the file, not beside it, by absolute path, and
  // as a link that cannot be followed.
  std::ofstream(Path("cues.toml"))
      << With("", "",
              "[[cue]]\nat = 1\nfile = \"mine.wav\"\n[[cue]]\nat = 2\nfile = \"chant.wav\"\n"
              "[[cue]]\nat = 3\nfile = \"/abs/water.wav\"\n[[cue]]\nat = 4\nfile = \"loop.wav\"\n");
  const PresetFileResult read = ReadPresetFile(Path("cues.toml"), "/samples/");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  const CueDef* cues = read.preset->def.cues;
  EXPECT_EQ(cues[0].fileName, (folder.Path() / "mine.wav").string());
  // No chant.wav lies in the folder, so the name goes behind the samples folder as given. The
  // result is expected although /samples/ itself need not exist.
  EXPECT_STREQ(cues[1].fileName, "/samples/chant.wav");
  // An absolute path is kept as it is, and neither folder is put before it.
  EXPECT_STREQ(cues[2].fileName, "/abs/water.wav");
  // A loop of links beside the file is the one meant, not a sample of the same name.
  EXPECT_EQ(cues[3].fileName, (folder.Path() / "loop.wav").string());
  // The name as written is kept beside the resolved path, so that writing the preset out again
  // need not name this machine's folders.
  EXPECT_EQ(read.preset->cueNames[0], "mine.wav");
}

// "/samples/chant.wav" gives "chant.wav". Without a slash find_last_of returns npos, and adding 1
// wraps it to 0, so the whole text comes back. The path must not be null.
std::string BareName(const char* path) {
  const std::string text = path;
  return text.substr(text.find_last_of('/') + 1);
}

// Plain == on doubles is meant: the writer has to print enough digits for the reader to get the
// same value back, so a tolerance would hide a loss.
bool SameSegment(const SegmentDef& a, const SegmentDef& b) {
  return a.carrierStartHz == b.carrierStartHz && a.carrierEndHz == b.carrierEndHz &&
         a.beatStartHz == b.beatStartHz && a.beatEndHz == b.beatEndHz &&
         a.durationSeconds == b.durationSeconds && a.toneLevelStart == b.toneLevelStart &&
         a.toneLevelEnd == b.toneLevelEnd && a.noiseLevelStart == b.noiseLevelStart &&
         a.noiseLevelEnd == b.noiseLevelEnd;
}

// Every built-in written out and read back gives the same record, field for field; only a
// description longer than the box is cut.
TEST(PresetFile, EveryBuiltInReadsBackExactlyAfterWriting) {
  for (int k = 0; k < kPresetCount; ++k) {
    // Puts the preset's name into the failure messages of this pass, as the checks themselves do
    // not say which built-in they are at.
    SCOPED_TRACE(kPresetDisplayNames[k]);
    const PresetRecord entry = RecordOf(kPresetCatalogue[k]);
    // Sized for the catalogue's cue slots; only the first cueCount names are filled.
    std::string names[kCueSlots];
    // The catalogue's path is cut down to its last part before writing, so the exported file names
    // the cue without a folder.
    for (int i = 0; i < entry.cueCount; ++i) names[i] = BareName(entry.cues[i].fileName);
    const PresetFileText written = WritePresetText(kPresetDisplayNames[k], entry, names);
    // The writer must report a cut exactly when the description is too long for the box, neither
    // silently nor without need.
    EXPECT_EQ(written.descriptionCut, !DescriptionFits(entry.description));
    const PresetFileResult read = ParsePresetText(written.text, "export.toml");
    // The written text is added to the message, because the place in the error refers to a file
    // that exists only in memory.
    ASSERT_TRUE(read.errors.empty()) << read.errors[0] << "\n" << written.text;
    const PresetRecord& back = read.preset->def;
    EXPECT_EQ(read.preset->name, kPresetDisplayNames[k]);
    EXPECT_EQ(back.durationSeconds, entry.durationSeconds);
    const std::wstring description = entry.description;
    // rfind with position 0 can match only at the start, so a result of 0 means that what was read
    // is a beginning of the original. That holds for a cut description and for a whole one.
    EXPECT_EQ(description.rfind(read.preset->description, 0), 0u);
    if (!written.descriptionCut) {
      EXPECT_EQ(read.preset->description, description);
    }
    // Must hold before the loop below, which indexes both arrays with the one count.
    ASSERT_EQ(back.segmentCount, entry.segmentCount);
    // The built-ins are made of plain segments, so the writer may not add keys that would make the
    // reader build palettes.
    EXPECT_EQ(back.palettes, nullptr);
    for (int i = 0; i < entry.segmentCount; ++i) {
      const SegmentDef& a = entry.segments[i];
      const SegmentDef& b = back.segments[i];
      EXPECT_TRUE(SameSegment(a, b)) << "segment " << i;
    }
    ASSERT_EQ(back.cueCount, entry.cueCount);
    for (int i = 0; i < entry.cueCount; ++i) {
      const CueDef& a = entry.cues[i];
      const CueDef& b = back.cues[i];
      EXPECT_EQ(a.startSeconds, b.startSeconds);
      EXPECT_EQ(a.loopCount, b.loopCount);
      EXPECT_EQ(a.volume, b.volume);
      EXPECT_EQ(a.fileName == nullptr, b.fileName == nullptr);
      if (a.fileName != nullptr) {
        // The name read back has no folder, as the text was parsed without one, so the catalogue's
        // path is shortened before comparing.
        EXPECT_EQ(BareName(a.fileName), b.fileName);
      }
    }
  }
}

// The README's examples load as they are, and their cues find the program's samples.
TEST(PresetFile, TheExamplesLoadWithTheirCues) {
  // The environment has to name the folder with the samples. It is checked before use, since
  // building a std::string from a null pointer is undefined.
  const char* bin = std::getenv("PULSEWELL_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  int files = 0;
  int cues = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PULSEWELL_EXAMPLES_DIR)) {
    // Other files may lie in the examples folder; only presets are counted and read.
    if (entry.path().extension() != ".toml") continue;
    ++files;
    // The slash is added because the second argument is a folder prefix that ends in one, like
    // "/samples/" above.
    const PresetFileResult read = ReadPresetFile(entry.path().string(), std::string(bin) + "/");
    ASSERT_TRUE(read.errors.empty()) << read.errors[0];
    const CueDef* cue = read.preset->def.cues;
    // The index starts again for each file, while cues keeps counting over all of them for the
    // check at the end.
    for (int i = 0; i < read.preset->def.cueCount; ++i, ++cues) {
      EXPECT_TRUE(std::filesystem::exists(cue[i].fileName)) << cue[i].fileName;
    }
  }
  // Without these lower limits an empty examples folder would pass, as the loop would check
  // nothing.
  EXPECT_GE(files, 2);
  EXPECT_GE(cues, 1);
}

// A palette file written out reads back into the same record: kinds, shapes, colours, every
// voice and the fades.
TEST(PresetFile, APaletteReadsBackExactlyAfterWriting) {
  // The second segment differs from the defaults in kind, wave, pink and white, because a key the
  // writer left out at a default value would go unnoticed. The first has none of them and must
  // come back plain beside it.
  const PresetFileResult first = ParsePresetText(
      "name = \"x\"\nfade_in = 10\nfade_out = 20\n"
      "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n"
      "[[segment]]\nseconds = 60\ncarrier = 300\nbeat = [6, 3]\nkind = \"monaural\"\n"
      "wave = \"sawtooth\"\npink = [0, 0.3]\nwhite = 0.1\n"
      "[[segment.voice]]\nkind = \"tone\"\nwave = \"triangle\"\ncarrier = [100, 150]\n"
      "level = 0.25\n"
      "[[segment.voice]]\nkind = \"isochronic\"\ncarrier = 400\nbeat = 8\nlevel = [0.1, 0.2]\n",
      "x.toml");
  ASSERT_TRUE(first.errors.empty()) << first.errors[0];
  // With no cues in this preset there are no names to hand over, so null is passed for them.
  const std::string text = WritePresetText("x", first.preset->def, nullptr).text;
  const PresetFileResult back = ParsePresetText(text, "back.toml");
  ASSERT_TRUE(back.errors.empty()) << back.errors[0] << "\n" << text;
  const PresetRecord& a = first.preset->def;
  const PresetRecord& b = back.preset->def;
  // Held against the numbers in the text rather than the first record, so a fade lost in both
  // readings would still show.
  EXPECT_EQ(b.fadeInSeconds, 10);
  EXPECT_EQ(b.fadeOutSeconds, 20);
  ASSERT_EQ(b.segmentCount, 2);
  // Checked before the loop takes references into the array.
  ASSERT_NE(b.palettes, nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(SameSegment(a.segments[i], b.segments[i])) << i;
    const SegmentPalette& p = a.palettes[i];
    const SegmentPalette& q = b.palettes[i];
    EXPECT_EQ(p.kind, q.kind);
    EXPECT_EQ(p.wave, q.wave);
    EXPECT_EQ(p.pinkStart, q.pinkStart);
    EXPECT_EQ(p.pinkEnd, q.pinkEnd);
    EXPECT_EQ(p.whiteStart, q.whiteStart);
    EXPECT_EQ(p.whiteEnd, q.whiteEnd);
    // Stops at a differing number of voices, since the loop would otherwise index past the shorter
    // list.
    ASSERT_EQ(p.voices.size(), q.voices.size());
    for (size_t v = 0; v < p.voices.size(); ++v) {
      const VoiceDef& x = p.voices[v];
      const VoiceDef& y = q.voices[v];
      // The voices here are a tone and an isochronic one, which have no width. Width and colour
      // belong to spins and are covered by the next test.
      EXPECT_TRUE(x.kind == y.kind && x.wave == y.wave && x.carrierStartHz == y.carrierStartHz &&
                  x.carrierEndHz == y.carrierEndHz && x.beatStartHz == y.beatStartHz &&
                  x.beatEndHz == y.beatEndHz && x.levelStart == y.levelStart &&
                  x.levelEnd == y.levelEnd)
          << "segment " << i << " voice " << v;
    }
  }
}

// Bells, spins and a cue mix: read as written, and written out again to the same bytes.
TEST(PresetFile, BellsSpinsAndTheCueMixExportToTheSameBytes) {
  // Mixes given and omitted keys: the first spin ramps its width and level and names a colour, the
  // second leaves out level and colour to get the defaults.
  const PresetFileResult first = ParsePresetText(
      "name = \"x\"\n"
      "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\nmix = [1, 0.25]\n"
      "[[segment.voice]]\nkind = \"bell\"\ncarrier = 880\nlevel = 0.3\n"
      "[[segment.voice]]\nkind = \"spin\"\nwidth = [300, 800]\nbeat = -0.5\n"
      "colour = \"brown\"\nlevel = [0.1, 0.2]\n"
      "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\nmix = 0.5\n"
      "[[segment.voice]]\nkind = \"spin\"\nwidth = 1000\nbeat = 2\n",
      "x.toml");
  ASSERT_TRUE(first.errors.empty()) << first.errors[0];
  const PresetRecord& def = first.preset->def;
  ASSERT_NE(def.palettes, nullptr);
  const SegmentPalette& one = def.palettes[0];
  EXPECT_EQ(one.mixStart, 1.0);
  EXPECT_EQ(one.mixEnd, 0.25);
  ASSERT_EQ(one.voices.size(), 2u);
  EXPECT_EQ(one.voices[0].kind, VoiceKind::kBell);
  EXPECT_EQ(one.voices[0].carrierStartHz, 880);
  // One number for the bell's level sets the end as well as the start, as a bell needs.
  EXPECT_EQ(one.voices[0].levelEnd, 0.3);
  const VoiceDef& spin = one.voices[1];
  EXPECT_EQ(spin.kind, VoiceKind::kSpin);
  EXPECT_EQ(spin.colour, NoiseColour::kBrown);
  EXPECT_EQ(spin.widthStartUs, 300);
  EXPECT_EQ(spin.widthEndUs, 800);
  // A spin's beat may be negative, unlike an isochronic voice's, so the sign has to survive the
  // reading.
  EXPECT_EQ(spin.beatStartHz, -0.5);
  EXPECT_EQ(def.palettes[1].voices[0].colour, NoiseColour::kPink);  // the default
  EXPECT_EQ(def.palettes[1].voices[0].levelStart, kDefaultToneLevel);

  const std::string text = WritePresetText("x", def, nullptr).text;
  const PresetFileResult back = ParsePresetText(text, "back.toml");
  ASSERT_TRUE(back.errors.empty()) << back.errors[0] << "\n" << text;
  // Text to record to text must change nothing. If the reader dropped something the writer had
  // printed, the second text would differ from the first, and fields without a check of their own
  // are covered as well.
  EXPECT_EQ(WritePresetText("x", back.preset->def, nullptr).text, text);
  // Looks for the three lines in one piece, which also shows that no wave or beat is written for a
  // bell; the reader would refuse either.
  EXPECT_NE(text.find("kind = \"bell\"\ncarrier = 880\nlevel = 0.3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("mix = [1, 0.25]\n"), std::string::npos) << text;

  // A cue mix of exactly 1 is no palette at all: the timeline stays plain.
  const PresetFileResult plain = ParsePresetText(
      "name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\nmix = 1\n", "p.toml");
  ASSERT_TRUE(plain.errors.empty()) << plain.errors[0];
  // The value 1 is the default, so writing it out leaves the segment plain, and with no other
  // palette key the array is not made.
  EXPECT_EQ(plain.preset->def.palettes, nullptr);
}

// A spin counts as its colour's noise, a bell at its strike.
TEST(PresetFile, TheLoudSegmentWarningCountsBellsAndSpins) {
  // The cases share a segment whose own tone is 0.5, so a further 0.5 is what just fits.
  struct Case {
    const char* voices;
    bool warned;
  } cases[] = {
      {"[[segment.voice]]\nkind = \"bell\"\ncarrier = 500\nlevel = 0.6\n", true},
      {"[[segment.voice]]\nkind = \"spin\"\nwidth = 500\nbeat = 1\nlevel = 0.6\n", true},
      {"[[segment.voice]]\nkind = \"spin\"\nwidth = 500\nbeat = 1\nlevel = 0.9\n"
       "colour = \"white\"\n",
       false},
  };
  for (const Case& c : cases) {
    const PresetFileResult read = ParsePresetText(
        std::string("name = \"x\"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 4\n"
                    "tone = 0.5\n") +
            c.voices,
        "loud.toml");
    ASSERT_TRUE(read.errors.empty()) << read.errors[0];
    // Checks the number of warnings in both directions, so a needless warning fails as much as a
    // missing one.
    EXPECT_EQ(read.warnings.size(), c.warned ? 1u : 0u) << c.voices;
  }
}

TEST(PresetFile, WritesTextsThatNeedEscapingSoTheyReadBack) {
  // The record below only points to this segment and to the cue, so both must live until the text
  // has been written.
  const SegmentDef segment = {200, 200, 4, 4, 60, 0.5, 0.5, 0, 0};
  // The file name "x" is a mere placeholder: the names handed to the writer are what the text
  // gets, as the last check shows.
  CueDef cue = {10, -1, "x", 0.25};
  PresetRecord def;
  def.durationSeconds = 60;
  // Holds what a quoted text cannot carry as it stands, namely a quote, a backslash and a newline,
  // together with a letter beyond ASCII that goes from wide characters to UTF-8 and back.
  def.description = L"Say \"hi\"\\ \u00e9t\u00e9\nnext line";
  def.segments = &segment;
  def.segmentCount = 1;
  def.cues = &cue;
  def.cueCount = 1;
  const std::string names[] = {"a \"quoted\" name.wav"};
  const PresetFileResult read =
      ParsePresetText(WritePresetText("Caf\u00e9 \"x\"", def, names).text, "e.toml");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0];
  EXPECT_EQ(read.preset->name, "Caf\u00e9 \"x\"");
  // The left side is a std::wstring, so this compares the characters and not the two pointers.
  EXPECT_EQ(read.preset->description, def.description);
  EXPECT_EQ(read.preset->cueNames[0], names[0]);
}

}  // namespace
}  // namespace pulsewell
