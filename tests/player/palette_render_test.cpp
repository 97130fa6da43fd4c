// A user's palette timeline through the stepper and the one render loop: the further voices
// and colours move in 500 ms steps along their segment, each kind reaches the ears as it
// should, voices carry from segment to segment, and the fades shape the whole session.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/wave/wave_mixer.h"
#include "player/timeline_stepper.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/rendered_samples.h"

namespace pulsewell {
namespace {

using test::ChannelRms;
using test::Frames;
using test::FullVolumeSettings;
using test::RenderSamples;
using test::ToneAmplitude;

// A timeline of two 4 s segments: a monaural own voice with a tone beside it, then an
// isochronic own voice whose tone ramps up and a binaural voice that arrives.
struct PaletteTimeline {
  PaletteTimeline(int32_t fadeIn = 0, int32_t fadeOut = 0) {
    segments = {{400, 400, 10, 10, 4, 0.4, 0.4, 0, 0}, {600, 600, 8, 8, 4, 0.4, 0.4, 0, 0}};
    palettes.resize(2);
    palettes[0].kind = VoiceKind::kMonaural;
    palettes[0].voices = {VoiceDef{VoiceKind::kTone, WaveShape::kSine, 1000, 1000, 0, 0, 0.2, 0.2}};
    palettes[1].kind = VoiceKind::kIsochronic;
    palettes[1].pinkStart = palettes[1].pinkEnd = 0.1;
    palettes[1].voices = {
        VoiceDef{VoiceKind::kTone, WaveShape::kSine, 1000, 2000, 0, 0, 0.2, 0.2},
        VoiceDef{VoiceKind::kBinaural, WaveShape::kSine, 250, 250, 6, 6, 0.3, 0.3}};
    PresetRecord record;
    record.durationSeconds = 8;
    record.description = L"";
    record.segments = segments.data();
    record.segmentCount = 2;
    record.palettes = palettes.data();
    record.fadeInSeconds = fadeIn;
    record.fadeOutSeconds = fadeOut;
    BuildUserPreset(preset, record);
  }
  std::vector<SegmentDef> segments;
  std::vector<SegmentPalette> palettes;
  Preset preset;
};

TEST(PaletteStepping, FurtherVoicesMoveInHalfSecondStepsAlongTheirSegment) {
  PaletteTimeline timeline;
  TimelineStepper stepper(timeline.preset);
  const StepValues first = stepper.At(0);
  ASSERT_FALSE(first.plain);
  ASSERT_EQ(first.mix.voiceCount, 2);
  EXPECT_EQ(first.mix.voices[0].kind, VoiceKind::kMonaural);
  EXPECT_DOUBLE_EQ(first.mix.voices[0].carrierHz, 400);
  EXPECT_DOUBLE_EQ(first.mix.voices[0].beatHz, 10);
  EXPECT_DOUBLE_EQ(first.mix.voices[0].level, 0.4);
  // Segment 2 starts at step 8; its tone ramps 1000 -> 2000 Hz over 4 s, 125 Hz per step.
  for (int32_t step = 8; step < 16; ++step) {
    const StepValues values = stepper.At(step);
    ASSERT_EQ(values.mix.voiceCount, 3);
    EXPECT_DOUBLE_EQ(values.mix.voices[1].carrierHz, 1000 + 125.0 * (step - 8)) << step;
    EXPECT_DOUBLE_EQ(values.mix.pink, 0.1);
    EXPECT_EQ(values.mix.voices[0].kind, VoiceKind::kIsochronic);
  }
}

TEST(PaletteRender, EachSegmentSoundsItsVoicesInTheirEars) {
  PaletteTimeline timeline;
  const std::vector<int16_t> out = RenderSamples(timeline.preset, FullVolumeSettings());
  ASSERT_EQ(out.size(), 2u * 8 * 44100);
  // Seconds 1 to 3: both ears hold both monaural partials at 0.2 each (level 0.4, halved, at
  // full volume) and the tone at 0.2.
  const std::vector<int16_t> first = Frames(out, 44100, 2 * 44100);
  for (int ear : {0, 1}) {
    EXPECT_NEAR(ToneAmplitude(first, ear, 405), 0.2, 0.01) << ear;
    EXPECT_NEAR(ToneAmplitude(first, ear, 395), 0.2, 0.01) << ear;
    EXPECT_NEAR(ToneAmplitude(first, ear, 1000), 0.2, 0.01) << ear;
  }
  // Seconds 5 to 7: the binaural voice splits 253 / 247 Hz by ear.
  const std::vector<int16_t> second = Frames(out, 5 * 44100, 2 * 44100);
  EXPECT_NEAR(ToneAmplitude(second, 0, 253), 0.3, 0.02);
  EXPECT_LT(ToneAmplitude(second, 0, 247), 0.01);
  EXPECT_NEAR(ToneAmplitude(second, 1, 247), 0.3, 0.02);
  EXPECT_LT(ToneAmplitude(second, 1, 253), 0.01);
  // The voice that carries from segment 1 to 2 never clicks at the boundary.
  EXPECT_LT(test::LargestStep(out, 4 * 44100 - 2000, 4 * 44100 + 2000), 4000);
}

TEST(PaletteRender, VoicesEndingAtAPlainSegmentEaseOut) {
  // Segment 2 is plain: the tone of segment 1 must fade, not stop, at 4 s.
  PaletteTimeline timeline;
  timeline.palettes[1] = SegmentPalette{};
  timeline.segments[1] = {400, 400, 10, 10, 4, 0.4, 0.4, 0, 0};
  timeline.palettes[0].kind = VoiceKind::kBinaural;
  timeline.palettes[0].voices[0].carrierStartHz = timeline.palettes[0].voices[0].carrierEndHz =
      1234.0625;  // at its peak at 4 s
  const std::vector<int16_t> out = RenderSamples(timeline.preset, FullVolumeSettings());
  // A 1234 Hz sine at 0.2 steps by at most 1,150 LSB and the pair at 0.4 by 760; a cut of
  // the tone at its peak would drop by 6,550 at once.
  EXPECT_LT(test::LargestStep(out, 4 * 44100 - 100, 4 * 44100 + 600), 2500);
  EXPECT_LT(ToneAmplitude(Frames(out, 5 * 44100, 44100), 0, 1234), 0.002);
}

// A bell in segment 2 of silent own voices: struck on that segment's first step only, heard
// from its first frame (4 s), and a cue mix that only the cues hear, so the tones keep the
// plain path.
TEST(PaletteRender, ABellStrikesAtItsSegmentsFirstFrame) {
  PaletteTimeline timeline;
  for (SegmentDef& segment : timeline.segments) segment.toneLevelStart = segment.toneLevelEnd = 0;
  timeline.palettes[0] = SegmentPalette{};
  timeline.palettes[1] = SegmentPalette{};
  VoiceDef bell;
  bell.kind = VoiceKind::kBell;
  bell.carrierStartHz = bell.carrierEndHz = 700;
  bell.levelStart = bell.levelEnd = 0.4;
  timeline.palettes[1].voices = {bell};
  TimelineStepper stepper(timeline.preset);
  EXPECT_TRUE(stepper.At(8).mix.voices[1].strike);
  EXPECT_FALSE(stepper.At(9).mix.voices[1].strike);
  EXPECT_FALSE(stepper.At(8).mix.voices[0].strike);

  const std::vector<int16_t> out = RenderSamples(timeline.preset, FullVolumeSettings());
  for (size_t i = 0; i < 2 * 4 * 44100; ++i) ASSERT_EQ(out[i], 0) << i / 2;
  EXPECT_GT(test::LargestStep(out, 4 * 44100, 4 * 44100 + 441), 100);
  EXPECT_NEAR(ToneAmplitude(Frames(out, 4 * 44100, 4410), 0, 700), 0.4 * 0.85, 0.04);

  // A cue mix alone leaves the tones to the fast path.
  timeline.palettes[1] = SegmentPalette{};
  timeline.palettes[1].mixStart = 0.5;
  TimelineStepper mixOnly(timeline.preset);
  EXPECT_TRUE(mixOnly.At(8).plain);
  EXPECT_EQ(mixOnly.At(8).cueMix, 0.5);
  EXPECT_EQ(mixOnly.At(7).cueMix, 1.0);
}

TEST(PaletteRender, FadesShapeTheWholeSessionAsRaisedCosines) {
  PaletteTimeline plain;
  PaletteTimeline faded(2, 3);
  const std::vector<int16_t> a = RenderSamples(plain.preset, FullVolumeSettings());
  const std::vector<int16_t> b = RenderSamples(faded.preset, FullVolumeSettings());
  ASSERT_EQ(a.size(), b.size());
  const platform::MixEnvelope envelope{2 * 44100, 3 * 44100, 8 * 44100};
  // Frame for frame, the faded render is the plain one times the envelope.
  for (size_t i = 0; i < a.size() / 2; i += 97) {
    const double gain = platform::MixEnvelopeGain(envelope, i);
    ASSERT_NEAR(b[2 * i], a[2 * i] * gain, 0.5001) << i;
  }
  // The shape, measured: half way up at one second, silent at the very end.
  const double full = ChannelRms(Frames(a, 44100 - 441, 882), 0);
  EXPECT_NEAR(ChannelRms(Frames(b, 44100 - 441, 882), 0) / full, 0.5, 0.02);
  EXPECT_EQ(b[b.size() - 1], 0);
  EXPECT_EQ(b[0], 0);
}

}  // namespace
}  // namespace pulsewell
