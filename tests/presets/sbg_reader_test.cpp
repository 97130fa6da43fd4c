// The .sbg reader: the format's lines into a sequence (options, tone-sets, times, blocks), each
// kind of bad file into a message with its place, and the sequence's transitions into ramps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "presets/sbg_parser.h"
#include "presets/sbg_timeline.h"

namespace pulsewell::sbg {
namespace {

// Parses text that is meant to be good. An error is reported with its first message but does not
// stop the test, which goes on with an empty Sequence.
Sequence Parsed(const std::string& text) {
  ParseResult result = ParseSequenceText(text, "s.sbg");
  EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0]);
  return result.sequence ? *result.sequence : Sequence{};
}

// Parses and lowers in one step. A sequence without time lines, which is also what a failed parse
// leaves, gives an empty Timeline, so the parse error is not followed by a second one from
// LowerSequence.
Timeline Lowered(const std::string& text) {
  const Sequence sequence = Parsed(text);
  if (sequence.timeLines.empty()) return {};
  TimelineResult result = LowerSequence(sequence, "s.sbg");
  EXPECT_EQ(result.error, "");
  return result.timeline;
}

TEST(SbgParser, ReadsOptionsToneSetsAndDescription) {
  const Sequence sequence = Parsed(
      "## Evening drift\n"
      "## Down from alpha   # to theta\n"
      "-SE -F 10000\n"
      "-L 0:30 -V 50 -w triangle -N\n"
      "-m bed.ogg\n"
      "# a comment\n"
      "drift: pink/40 200+10/30 square:300@8/10 150-4/20 400/5 white/2 brown/3 mix/80 -\n"
      "NOW drift\n"
      "+0:20 off\n");
  EXPECT_EQ(sequence.name, "Evening drift");
  EXPECT_EQ(sequence.description, "Down from alpha   # to theta");  // all of a ## line
  EXPECT_EQ(sequence.fadeMilliseconds, 10000);
  // The value of -L is read as hours and minutes, so 0:30 is 1800 seconds, while -F above is in
  // milliseconds.
  EXPECT_EQ(sequence.lengthSeconds, 30 * 60);
  EXPECT_EQ(sequence.volume, 50.0);
  // -N shares a line with three other options; it switches off the scaling that is otherwise on.
  EXPECT_FALSE(sequence.normalise);
  EXPECT_EQ(sequence.background, "bed.ogg");
  ASSERT_EQ(sequence.toneSets.size(), 2u);  // drift and the implicit "off"
  const std::vector<Tone>& tones = sequence.toneSets[0].tones;
  ASSERT_EQ(tones.size(), 9u);
  EXPECT_EQ(tones[0].kind, Tone::Kind::Noise);
  EXPECT_EQ(tones[0].colour, NoiseColour::kPink);
  EXPECT_EQ(tones[1].kind, Tone::Kind::Binaural);
  EXPECT_EQ(tones[1].carrierHz, 200.0);
  EXPECT_EQ(tones[1].beatHz, 10.0);
  EXPECT_EQ(tones[1].wave, WaveShape::kTriangle);  // -w
  EXPECT_EQ(tones[2].kind, Tone::Kind::Isochronic);
  // A shape written before the tone wins over the -w default, for that tone alone.
  EXPECT_EQ(tones[2].wave, WaveShape::kSquare);
  EXPECT_EQ(tones[2].beatHz, 8.0);
  EXPECT_EQ(tones[3].beatHz, -4.0);  // the right ear is the higher
  EXPECT_EQ(tones[4].kind, Tone::Kind::Plain);
  EXPECT_EQ(tones[5].colour, NoiseColour::kWhite);
  EXPECT_EQ(tones[6].colour, NoiseColour::kBrown);
  EXPECT_EQ(tones[7].kind, Tone::Kind::Mix);
  EXPECT_EQ(tones[7].amplitude, 80.0);
  EXPECT_EQ(tones[8].kind, Tone::Kind::Empty);
  ASSERT_EQ(sequence.timeLines.size(), 2u);
  // Time-line seconds count from the first line, so +0:20 after NOW is 1200.
  EXPECT_EQ(sequence.timeLines[1].seconds, 20 * 60);
}

TEST(SbgParser, OutputOptionsAreIgnoredWithOneWarning) {
  const Sequence sequence = Parsed("-Q -o out.wav -SE\na: 200+4/10\nNOW a\n+0:01 off\n");
  // Both ignored options share one message, placed at their line. out.wav must be taken as the
  // value of -o, or it would raise an error of its own, and -SE is accepted silently.
  ASSERT_EQ(sequence.warnings.size(), 1u);
  EXPECT_EQ(sequence.warnings[0], "s.sbg:1: -Q, -o ignored: they choose an output or a display");
}

TEST(SbgParser, PlacesTimesAbsoluteRelativeAndPastMidnight) {
  const Sequence sequence = Parsed(
      "a: 200+4/10\n"
      "b: 300+4/10\n"
      "22:00 a\n"
      "+00:30 b\n"  // relative to 22:00
      "23:59:30 == a ->\n"
      "00:10 b\n"  // the next day
      "00:10+1:00+0:00:05 off\n");
  std::vector<int64_t> seconds;
  for (const TimeLine& line : sequence.timeLines) seconds.push_back(line.seconds);
  // Counted from 22:00 as zero: 23:59:30 is 7170 s later, 00:10 has passed midnight and is 2:10
  // later, or 7800 s, and the chained offsets make 01:10:05, which is 3:10:05 later, or 11405 s.
  EXPECT_EQ(seconds, (std::vector<int64_t>{0, 1800, 7170, 7800, 11405}));
  // The first character of "==" is kept as the fade-in mark, and the trailing "->" sets slide.
  EXPECT_EQ(sequence.timeLines[2].fadeIn, '=');
  EXPECT_TRUE(sequence.timeLines[2].slide);
}

TEST(SbgParser, ExpandsNestedBlocksWhereTheyAreCalled) {
  const Sequence sequence = Parsed(
      "a: 200+4/10\n"
      "burst: {\n"
      "  +0:00 a\n"
      "  +0:05 off\n"
      "}\n"
      "two: {\n"
      "  +0:00 burst\n"
      "  +0:10 burst\n"
      "}\n"
      "NOW two\n"
      "+1:00 off\n");
  std::vector<int64_t> minutes;
  for (const TimeLine& line : sequence.timeLines) minutes.push_back(line.seconds / 60);
  // A call shifts the whole block to the caller's time: two calls burst at 0 and at 10, giving 0,
  // 5 and 10, 15, and the top-level off follows at 60.
  EXPECT_EQ(minutes, (std::vector<int64_t>{0, 5, 10, 15, 60}));
}

TEST(SbgParser, EachBadFileIsRefusedWithItsPlace) {
  // Each case gives a whole file and a part of the first message expected from it. Places are line
  // and column, both counted from 1: in "a: pink/40 200+4/150" the bad tone starts at column 12.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"NOW nothere\n", "s.sbg:1:5: 'nothere' is not defined (before this line)"},
      {"NOW a\na: 200+4/10\n", "s.sbg:1:5: 'a' is not defined"},
      {"a: 200+4/10\nNOW a\n+0:10 a\n+0:05 off\n",
       "s.sbg:4:1: times out of order: 00:05:00 does not come after 00:10:00"},
      {"a: 200+4/10\nb: {\n 10:00 a\n}\n", "s.sbg:3:2: a time in a block must be relative"},
      {"b: {\n +0:00 b\n}\n", "s.sbg:2:8: block 'b' calls itself"},
      {"b: {\n +0:00 a\n", "'a' is not defined"},
      {"b: {\n", "s.sbg:1:1: block 'b' has no closing '}'"},
      {"a: 200x4/10\n", "s.sbg:1:4: '200x4/10' is not a tone"},
      {"a: pink/40 200+4/150\n", "s.sbg:1:12: '200+4/150': the amplitude must be 0 to 100"},
      {"a: 30000+10/10\n", "both ear frequencies must be within 1 Hz and 20 kHz"},
      {"a: 200@0.1/10\n", "an isochronic pulse must be 0.5 to 100 Hz"},
      {"a: - - - - - - - - - - - - - - - - -\n", "s.sbg:1:36: tone-set 'a' has more than 16"},
      {"a: 200+4/10\na: 300+4/10\n", "s.sbg:2:1: 'a' is defined twice"},
      {"wave00: 0 5 10 5\n", "s.sbg:1:1: user-defined waveNN shapes ('wave00') are not supported"},
      {"a: custom01:200+4/10\n", "user-defined customNN shapes ('custom01') are not supported"},
      {"a: mix/80 mixspin:400+6/40\n", "s.sbg:1:11: mixspin is not supported"},
      {"a: mixam:8\n", "mixam is not supported"},
      {"-p drop 00ds+\n", "s.sbg:1:1: option -p is not supported"},
      {"-L\n", "option -L needs a value"},
      {"-V 0\n", "-V takes a volume level from 1 to 100"},
      {"a: 200+4/10\n-SE\n", "s.sbg:2:1: options come before every tone-set and time line"},
      {"a: 200+4/10\n", "s.sbg: the file has no time lines"},
      {"a: 200+4/10\n12:75 a\n", "s.sbg:2:1: '12:75' is no time"},
      {"a: 200+4/10\nNOW == a -> b\n", "s.sbg:2:13: unexpected 'b'"},
      {"a: 200+4/10\n\xC3(\n", "s.sbg:2:1: this is not a text file"},
  };
  for (const auto& c : cases) {
    const ParseResult result = ParseSequenceText(c.text, "s.sbg");
    ASSERT_FALSE(result.errors.empty()) << c.text;
    // A substring is enough, so a case may leave out the place or the tail of the message. Only
    // the first error is compared; later ones are free to change.
    EXPECT_NE(result.errors[0].find(c.error), std::string::npos)
        << c.text << "\n  gave: " << result.errors[0];
    // A file with errors gives no sequence at all, not the part read before the error.
    EXPECT_FALSE(result.sequence);
  }
}

TEST(SbgParser, NotTextIsCaughtEvenWithANulInside) {
  // The length has to be passed, as a string built from the literal alone would end at the NUL: 12
  // bytes of the first line, the NUL and 6 bytes of the last make 19.
  const std::string text("a: 200+4/10\n\0NOW a\n", 19);
  const ParseResult result = ParseSequenceText(text, "s.sbg");
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], "s.sbg:2:1: this is not a text file (a NUL byte or malformed UTF-8)");
}

TEST(SbgParser, BlocksCannotExplodeOrNestWithoutBound) {
  // Each block calls the one before it twice, the second call after the first's span: 2^17
  // time lines in all.
  std::string doubling = "a: 200+4/10\nb0: {\n +0:00 a\n}\n";
  for (int i = 1; i <= 17; ++i) {
    // Block i - 1 has one line per second, from 0 to span - 1, so a second call at span keeps the
    // times in order and the size limit is what stops the file. For i = 17 the span is 65536 s,
    // written as 18:12:16.
    const int span = 1 << (i - 1);
    char offset[16];
    std::snprintf(offset, sizeof offset, "%02d:%02d:%02d", span / 3600, span / 60 % 60, span % 60);
    const std::string inner = std::to_string(i - 1);
    doubling.append("b").append(std::to_string(i)).append(": {\n +0:00 b").append(inner);
    doubling.append("\n +").append(offset).append(" b").append(inner).append("\n}\n");
  }
  doubling += "NOW b17\n";
  ParseResult result = ParseSequenceText(doubling, "s.sbg");
  ASSERT_FALSE(result.errors.empty());
  EXPECT_NE(result.errors[0].find("the blocks expand to more than 100000 time lines"),
            std::string::npos)
      << result.errors[0];

  std::string chain = "a: 200+4/10\nb0: {\n +0:00 a\n}\n";
  // Each block calls just one other, so the chain would expand to a single time line; the depth
  // limit alone can refuse it.
  for (int i = 1; i <= 5000; ++i) {
    chain.append("b").append(std::to_string(i)).append(": {\n +0:00 b");
    chain.append(std::to_string(i - 1)).append("\n}\n");
  }
  chain += "NOW b5000\n";
  result = ParseSequenceText(chain, "s.sbg");
  ASSERT_FALSE(result.errors.empty());
  EXPECT_NE(result.errors[0].find("more than 64 deep"), std::string::npos) << result.errors[0];
}

// The voice of `segment` at position `voice`, its level from and to.
Span LevelOf(const Timeline& timeline, size_t segment, size_t voice = 0) {
  // Noise and the background mix have spans of their own in the segment and are not voices, so
  // voice 0 is the first tone even where pink is written before it. An index out of range throws
  // instead of reading past the vector.
  return timeline.segments.at(segment).voices.at(voice).level;
}

TEST(SbgTimeline, ATonesetFadesInFromSilenceAndOutAtTheEnd) {
  const Timeline timeline = Lowered("a: 200+10/50\nNOW a\n+0:10 off\n");
  EXPECT_EQ(timeline.lengthSeconds, 600);
  ASSERT_EQ(timeline.segments.size(), 3u);
  // Without -F the ramp on one side of a change is 30 s. The first line has only the side after it
  // and the last only the side before it, which leaves 540 of the 600 s steady.
  EXPECT_EQ(timeline.segments[0].seconds, 30);
  EXPECT_EQ(timeline.segments[1].seconds, 540);
  EXPECT_EQ(timeline.segments[2].seconds, 30);
  EXPECT_EQ(LevelOf(timeline, 0).from, 0.0);
  // An amplitude of 50 in the file is a level of 0.5 here.
  EXPECT_EQ(LevelOf(timeline, 0).to, 0.5);
  EXPECT_EQ(LevelOf(timeline, 1).from, 0.5);
  EXPECT_EQ(LevelOf(timeline, 2).to, 0.0);
  const Voice& voice = timeline.segments[1].voices[0];
  EXPECT_EQ(voice.kind, Tone::Kind::Binaural);
  EXPECT_EQ(voice.carrierHz.from, 200.0);
  EXPECT_EQ(voice.beatHz.to, 10.0);
}

TEST(SbgTimeline, ChangedTonesFadeOutBeforeTheChangeAndInAfterIt) {
  const Timeline timeline =
      Lowered("-F 20000\na: pink/40 200+4/30\nb: pink/20 250+4/30\nNOW a\n+0:05 b\n+0:10 off\n");
  // Breaks: 0, 10 (fade in), 290 (b's window), 300 (the change), 310, 590, 600.
  std::vector<int64_t> lengths;
  // -F 20000 is 20 s for the whole transition, 10 s on each side of the change.
  for (const Segment& s : timeline.segments) lengths.push_back(s.seconds);
  EXPECT_EQ(lengths, (std::vector<int64_t>{10, 280, 10, 10, 280, 10}));
  // The tone: out to 0 by the change at its old frequency, then in at the new one.
  EXPECT_EQ(timeline.segments[2].voices[0].carrierHz.from, 200.0);
  EXPECT_EQ(LevelOf(timeline, 2).to, 0.0);
  EXPECT_EQ(timeline.segments[3].voices[0].carrierHz.from, 250.0);
  EXPECT_EQ(LevelOf(timeline, 3).from, 0.0);
  EXPECT_NEAR(LevelOf(timeline, 3).to, 0.3, 1e-12);
  // The noise goes on, its level moving across the whole transition.
  EXPECT_NEAR(timeline.segments[2].pink.from, 0.4, 1e-12);
  // Pink goes from 0.4 to 0.2 over the 20 s, so at the change, halfway through, it stands at 0.3.
  // The tolerance allows for rounding in the interpolation.
  EXPECT_NEAR(timeline.segments[2].pink.to, 0.3, 1e-12);
  EXPECT_NEAR(timeline.segments[3].pink.to, 0.2, 1e-12);
}

TEST(SbgTimeline, ASlideMovesTheFrequenciesOverTheWholePeriod) {
  const Timeline timeline =
      Lowered("a: 200+4/50\nb: 300+10/50\nNOW == a ->\n+0:10 == b\n+0:20 off\n");
  // Fade in over 30 s, then the slide from 30 s to the change at 600 s, in two halves.
  ASSERT_GE(timeline.segments.size(), 3u);
  const Voice& first = timeline.segments[1].voices[0];
  const Voice& second = timeline.segments[2].voices[0];
  // Only the sum of the two parts is fixed, 600 less the 30 s fade-in. The later checks ask that
  // the carrier has no jump where they meet, so the place of the break may move.
  EXPECT_EQ(timeline.segments[1].seconds + timeline.segments[2].seconds, 570);
  EXPECT_EQ(first.carrierHz.from, 200.0);
  EXPECT_EQ(first.carrierHz.to, second.carrierHz.from);
  EXPECT_EQ(second.carrierHz.to, 300.0);
  EXPECT_EQ(first.beatHz.from, 4.0);
  EXPECT_EQ(second.beatHz.to, 10.0);
  // The "==" marks carry the tone through the change, so its level holds at 0.5 while the
  // frequencies move.
  EXPECT_EQ(first.level.from, 0.5);
  EXPECT_EQ(second.level.to, 0.5);
}

TEST(SbgTimeline, SilenceMarksFadeEvenWhatWouldGoOn) {
  // Both lines name the same tone-set, which would otherwise sound on through 0:10; the "<>" mark
  // forces it through silence there.
  const Timeline timeline = Lowered("a: 200+4/50\nNOW a\n+0:10 <> a\n+0:20 off\n");
  EXPECT_EQ(LevelOf(timeline, 2).to, 0.0);    // 570-600: out
  EXPECT_EQ(LevelOf(timeline, 3).from, 0.0);  // 600-630: in again
}

TEST(SbgTimeline, AmplitudesOverAHundredAreScaledUnlessToldNot) {
  const Timeline scaled = Lowered("a: 200+10/80 pink/40 mix/90\nNOW a\n+0:10 off\n");
  // The tone and the noise add up to 120, so each is divided by 120 instead of 100 to keep the sum
  // at full level.
  EXPECT_NEAR(LevelOf(scaled, 1).from, 80.0 / 120.0, 1e-12);
  EXPECT_NEAR(scaled.segments[1].pink.from, 40.0 / 120.0, 1e-12);
  EXPECT_NEAR(scaled.segments[1].mix.from, 0.9, 1e-12);  // the background is not counted
  const Timeline raw = Lowered("-N -V 50\na: 200+10/80 pink/40\nNOW a\n+0:10 off\n");
  // With -N nothing is scaled down, and -V 50 halves each level: 0.8 becomes 0.4, and 0.4 becomes
  // 0.2.
  EXPECT_NEAR(LevelOf(raw, 1).from, 0.4, 1e-12);
  EXPECT_NEAR(raw.segments[1].pink.from, 0.2, 1e-12);
}

TEST(SbgTimeline, LengthOptionCutsOrHoldsTheLastToneSet) {
  // The length falls at 300 s, before the off line at 600 s, and the segments must add up to
  // exactly the shortened length.
  const Timeline cut = Lowered("-L 0:05\na: 200+4/50\nNOW a\n+0:10 off\n");
  EXPECT_EQ(cut.lengthSeconds, 300);
  int64_t total = 0;
  for (const Segment& s : cut.segments) total += s.seconds;
  EXPECT_EQ(total, 300);
  const Timeline held = Lowered("-L 1:00\na: 200+4/50\nNOW a\n");
  EXPECT_EQ(held.lengthSeconds, 3600);
  // With no off line after it the tone-set is held to the very end, without a fade-out.
  EXPECT_EQ(LevelOf(held, held.segments.size() - 1).to, 0.5);

  // Goes round Lowered, which would report the error expected here as a failure.
  const ParseResult one = ParseSequenceText("a: 200+4/50\nNOW a\n", "s.sbg");
  ASSERT_TRUE(one.sequence);
  EXPECT_EQ(LowerSequence(*one.sequence, "s.sbg").error,
            "s.sbg: the sequence has one time line and no -L, so it has no length");
}

TEST(SbgTimeline, BellsRingAtTheStartOfTheirPeriod) {
  const Timeline timeline = Lowered("a: 200+4/50 bell+800/30\nNOW a\n+0:10 a\n+0:20 off\n");
  size_t rung = 0;
  int64_t at = 0;
  for (const Segment& s : timeline.segments) {
    // A bell belongs to one segment only, the first of its period, though the period is split into
    // several; a bell repeated in the others would raise the count above 2.
    if (!s.bells.empty()) {
      EXPECT_EQ(s.bells[0].carrierHz, 800.0);
      EXPECT_TRUE(at == 0 || at == 600) << at;
      ++rung;
    }
    // Added after the check, so that above it is still the start of the segment.
    at += s.seconds;
  }
  EXPECT_EQ(rung, 2u);
}

}  // namespace
}  // namespace pulsewell::sbg
