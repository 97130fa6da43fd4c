// The voice bank heard through the ToneGenerator, measured as a listener would: what each ear
// holds per beat kind, the isochronic gate, the band limit of the shapes, the noise colours,
// saturation and the easing of voices that come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/tone_generator.h"
#include "tests/support/audio_analysis.h"

namespace pulsewell {
namespace {

using test::AmplitudeSpectrum;
using test::BandRms;
using test::ChannelRms;
using test::ToneAmplitude;

VoiceParameters Voice(VoiceKind kind, double carrier, double beat, double level,
                      WaveShape wave = WaveShape::kSine) {
  return VoiceParameters{kind, wave, carrier, beat, level};
}

MixParameters Mix(std::initializer_list<VoiceParameters> voices, double brown = 0.0,
                  double pink = 0.0, double white = 0.0) {
  MixParameters mix;
  for (const VoiceParameters& voice : voices) mix.voices[mix.voiceCount++] = voice;
  mix.brown = brown;
  mix.pink = pink;
  mix.white = white;
  return mix;
}

std::vector<int16_t> Render(ToneGenerator& generator, size_t frames) {
  std::vector<int16_t> out(2 * frames);
  generator.RenderFrames(out.data(), frames);
  return out;
}

std::vector<int16_t> RenderMix(const MixParameters& mix, size_t frames, uint32_t seed = 1) {
  ToneGenerator generator;
  generator.noise.seed = seed;
  generator.SetMix(mix);
  return Render(generator, frames);
}

TEST(VoiceBank, EachKindPutsItsFrequenciesInEachEar) {
  struct Heard {
    int channel;
    double hz;
    double amplitude;
  };
  const struct {
    const char* name;
    VoiceParameters voice;
    std::vector<Heard> heard;   // components at these amplitudes
    std::vector<Heard> absent;  // and nothing here
  } cases[] = {
      {"binaural",
       Voice(VoiceKind::kBinaural, 400, 10, 0.6),
       {{0, 405, 0.6}, {1, 395, 0.6}},
       {{0, 395, 0}, {1, 405, 0}, {0, 400, 0}}},
      {"monaural",
       Voice(VoiceKind::kMonaural, 400, 10, 0.6),
       {{0, 405, 0.3}, {0, 395, 0.3}, {1, 405, 0.3}, {1, 395, 0.3}},
       {{0, 400, 0}}},
      {"tone", Voice(VoiceKind::kTone, 523, 0, 0.4), {{0, 523, 0.4}, {1, 523, 0.4}}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> out = RenderMix(Mix({c.voice}), 44100 * 2);
    for (const Heard& h : c.heard) {
      EXPECT_NEAR(ToneAmplitude(out, h.channel, h.hz), h.amplitude, 0.01)
          << c.name << " ear " << h.channel << " at " << h.hz << " Hz";
    }
    for (const Heard& h : c.absent) {
      EXPECT_LT(ToneAmplitude(out, h.channel, h.hz), 0.002)
          << c.name << " ear " << h.channel << " at " << h.hz << " Hz";
    }
  }
}

// The envelope of an isochronic voice, frame by frame: |sample| peaks per carrier cycle.
TEST(VoiceBank, IsochronicGatePulsesAtTheBeatAndIsSilentForAThirdOfEachPeriod) {
  const double beat = 8.0;
  const std::vector<int16_t> out =
      RenderMix(Mix({Voice(VoiceKind::kIsochronic, 1000, beat, 0.8)}), 44100 * 2);
  EXPECT_EQ(out, [&] {
    std::vector<int16_t> right(out);  // both ears the same
    for (size_t i = 0; i + 1 < right.size(); i += 2) right[i] = right[i + 1];
    return right;
  }());
  // The carrier is there, the ears hear it only through the gate.
  EXPECT_GT(ToneAmplitude(out, 0, 1000), 0.2);
  // Per 1 ms window (one carrier cycle): open or silent.
  const size_t window = 44;
  std::vector<int> peaks;
  for (size_t start = 0; start + window <= out.size() / 2; start += window) {
    int peak = 0;
    for (size_t i = start; i < start + window; ++i) peak = std::max(peak, std::abs(out[2 * i]));
    peaks.push_back(peak);
  }
  // Onsets: silent to sounding.
  std::vector<size_t> onsets;
  size_t silent = 0;
  for (size_t w = 1; w < peaks.size(); ++w) {
    silent += peaks[w] == 0;
    if (peaks[w - 1] == 0 && peaks[w] > 0) onsets.push_back(w);
  }
  ASSERT_GE(onsets.size(), 10u);
  const double period = (static_cast<double>(onsets.back() - onsets.front()) * window / 44100.0) /
                        static_cast<double>(onsets.size() - 1);
  EXPECT_NEAR(1.0 / period, beat, 0.05);
  EXPECT_GE(static_cast<double>(silent) / static_cast<double>(peaks.size()), 1.0 / 3.0);
  // Raised-cosine edges: the gate never steps the sound.
  EXPECT_LT(test::LargestStep(out, 0, out.size() / 2), 32767 * 0.8 * 0.2);
}

TEST(VoiceBank, ShapesAreBandLimitedSoNothingFoldsBackAboveMinus60Db) {
  const double kCarriers[] = {441.7, 2950.0, 7100.0, 13300.0};
  for (const WaveShape wave : {WaveShape::kSquare, WaveShape::kSawtooth, WaveShape::kTriangle}) {
    for (const double hz : kCarriers) {
      const std::vector<int16_t> out =
          RenderMix(Mix({Voice(VoiceKind::kTone, hz, 0, 0.5, wave)}), 44100);
      double binHz = 0.0;
      const std::vector<double> spectrum = AmplitudeSpectrum(out, 0, binHz);
      const double fundamental = ToneAmplitude(out, 0, hz);
      ASSERT_GT(fundamental, 0.25);
      double worst = 0.0;
      double worstHz = 0.0;
      for (size_t k = 1; k < spectrum.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        const double harmonic = std::round(f / hz);
        if (harmonic >= 1 && std::fabs(f - harmonic * hz) < 30.0) continue;  // a partial
        if (spectrum[k] > worst) {
          worst = spectrum[k];
          worstHz = f;
        }
      }
      EXPECT_LT(20 * std::log10(worst / fundamental), -60.0)
          << "shape " << static_cast<int>(wave) << " at " << hz << " Hz: " << worstHz << " Hz";
    }
  }
}

TEST(VoiceBank, ShapesHaveTheirPartials) {
  // 1 kHz: the square and triangle odd partials only, the sawtooth every one, with the
  // series' ratios (1/3 and 1/9 at the third).
  const struct {
    WaveShape wave;
    double third;   // partial 3 / partial 1
    double second;  // partial 2 / partial 1
  } cases[] = {{WaveShape::kSquare, 1.0 / 3, 0.0},
               {WaveShape::kTriangle, 1.0 / 9, 0.0},
               {WaveShape::kSawtooth, 1.0 / 3, 0.5}};
  for (const auto& c : cases) {
    const std::vector<int16_t> out =
        RenderMix(Mix({Voice(VoiceKind::kTone, 1000, 0, 0.5, c.wave)}), 44100);
    const double first = ToneAmplitude(out, 0, 1000);
    EXPECT_NEAR(ToneAmplitude(out, 0, 3000) / first, c.third, 0.01);
    EXPECT_NEAR(ToneAmplitude(out, 0, 2000) / first, c.second, 0.01);
  }
}

TEST(VoiceBank, NoiseColoursShareTheBrownRmsAndHaveTheirSlopes) {
  const size_t frames = 44100 * 8;
  const std::vector<int16_t> brown = RenderMix(Mix({}, 0.5), frames);
  const std::vector<int16_t> pink = RenderMix(Mix({}, 0.0, 0.5), frames);
  const std::vector<int16_t> white = RenderMix(Mix({}, 0.0, 0.0, 0.5), frames);
  const double reference = ChannelRms(brown, 0);
  EXPECT_NEAR(20 * std::log10(ChannelRms(pink, 0) / reference), 0.0, 0.5);
  EXPECT_NEAR(20 * std::log10(ChannelRms(white, 0) / reference), 0.0, 0.5);

  // Power per band over the band's width, in dB.
  auto density = [](const std::vector<int16_t>& out, double low, double high) {
    const double rms = BandRms(out, 0, low, high);
    return 10 * std::log10(rms * rms / (high - low));
  };
  // Pink: -3 dB per octave, octave by octave from 100 Hz to 12.8 kHz.
  for (double low = 100; low * 4 <= 12800; low *= 2) {
    const double fall = density(pink, low, 2 * low) - density(pink, 2 * low, 4 * low);
    EXPECT_NEAR(fall, 3.0, 0.6) << low << " Hz";
  }
  // White: flat within 1 dB from 40 Hz to 15 kHz, in third-octave bands.
  const double level = density(white, 1000, 1260);
  for (double low = 40; low * 1.26 <= 15000; low *= 1.26) {
    EXPECT_NEAR(density(white, low, low * 1.26), level, 1.0) << low << " Hz";
  }
  // Brown keeps its walk: the same frames as the plain path's noise.
  ToneGenerator plain;
  plain.noise.seed = 1;
  plain.SetParameters(0.0, 0.0, 0.0, 0.5);
  const std::vector<int16_t> walk = Render(plain, 2048);
  // (After the bank's first 10 ms, in which its level eases in.)
  for (size_t i = 2 * VoiceBank::kEaseFrames; i < walk.size(); ++i) {
    ASSERT_NEAR(brown[i], walk[i], 1) << i;
  }
}

TEST(VoiceBank, LoudSumsSaturateInsteadOfWrapping) {
  // The plain path at tone 1 and noise 0.2, and four full voices on the bank.
  ToneGenerator plain;
  plain.noise.seed = 7;
  plain.SetParameters(440.0, 430.0, 1.0, 0.2);
  const std::vector<int16_t> a = Render(plain, 44100);
  const std::vector<int16_t> b =
      RenderMix(Mix({Voice(VoiceKind::kBinaural, 300, 6, 1.0), Voice(VoiceKind::kTone, 301, 0, 1.0),
                     Voice(VoiceKind::kMonaural, 299, 4, 1.0)},
                    1.0),
                44100);
  for (const auto* out : {&a, &b}) {
    EXPECT_EQ(*std::max_element(out->begin(), out->end()), 32767);
    EXPECT_EQ(*std::min_element(out->begin(), out->end()), -32768);
    // A wrap would jump by most of the range from one frame to the next.
    EXPECT_LT(test::LargestStep(*out, 1, out->size() / 2), 20000);
  }
}

// The status row's beat is the first voice's, whatever its kind; a plain set takes it back.
TEST(VoiceBank, TheBeatShownIsTheFirstVoicesBeat) {
  ToneGenerator generator;
  generator.SetMix(
      Mix({Voice(VoiceKind::kIsochronic, 300, 14, 0.5), Voice(VoiceKind::kTone, 100, 0, 0.5)}));
  EXPECT_DOUBLE_EQ(generator.BeatFrequency(), 14.0);
  EXPECT_DOUBLE_EQ(generator.LeftFrequency(), 307.0);
  generator.SetParameters(206.0, 194.0, 0.5, 0.0);
  EXPECT_DOUBLE_EQ(generator.BeatFrequency(), 12.0);
}

VoiceParameters Bell(double carrier, double level, bool strike) {
  VoiceParameters bell{VoiceKind::kBell, WaveShape::kSine, carrier, 0.0, level};
  bell.strike = strike;
  return bell;
}

VoiceParameters Spin(double widthUs, double beat, double level, NoiseColour colour) {
  VoiceParameters spin{VoiceKind::kSpin, WaveShape::kSine, 0.0, beat, level};
  spin.widthUs = widthUs;
  spin.colour = colour;
  return spin;
}

// The largest sample of the left ear over frames [from, from + count).
int Peak(const std::vector<int16_t>& out, size_t from, size_t count) {
  int peak = 0;
  for (size_t i = from; i < from + count && 2 * i < out.size(); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(out[2 * i])));
  }
  return peak;
}

void Append(std::vector<int16_t>& out, const std::vector<int16_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Struck on the set that says so, in both ears, rising within milliseconds; 60 dB down after
// 2 s, ringing on after its set has gone, and silent once it has died away.
TEST(VoiceBank, ABellIsStruckOnItsSetAndRingsDownPastIt) {
  const VoiceParameters quiet = Voice(VoiceKind::kTone, 300, 0, 0.0);
  ToneGenerator generator;
  generator.SetMix(Mix({quiet}));
  std::vector<int16_t> out = Render(generator, 4410);
  generator.SetMix(Mix({quiet, Bell(1000, 0.5, true)}));
  Append(out, Render(generator, 22050));
  generator.SetMix(Mix({quiet, Bell(1000, 0.5, false)}));  // the segment's next step
  Append(out, Render(generator, 22050));
  generator.SetMix(Mix({quiet}));  // the next segment has no voice there
  Append(out, Render(generator, 3 * 44100));

  const size_t strike = 4410;
  EXPECT_EQ(Peak(out, 0, strike), 0);
  EXPECT_LT(Peak(out, strike, 22), 0.5 * 16384);  // the first half millisecond still rises
  const double top = Peak(out, strike, 441);
  EXPECT_GT(top, 0.97 * 16384);
  EXPECT_LT(top, 16384);
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i / 2;
  auto down = [&](double seconds) {
    const auto at = strike + static_cast<size_t>(seconds * 44100);
    return 20 * std::log10(Peak(out, at, 441) / top);
  };
  EXPECT_NEAR(down(0.5), -15.0, 0.5);
  EXPECT_NEAR(down(1.5), -45.0, 0.5);  // past its set
  EXPECT_NEAR(down(2.0), -60.0, 1.0);
  EXPECT_EQ(Peak(out, out.size() / 2 - 4410, 4410), 0);
  EXPECT_LT(test::LargestStep(out, 1, out.size() / 2), 2400);  // 0.5 at 1 kHz steps 2,330

  // Taken by another voice, the ring eases out over 10 ms instead.
  ToneGenerator taken;
  taken.SetMix(Mix({quiet, Bell(1000, 0.5, true)}));
  std::vector<int16_t> cut = Render(taken, 22050);
  taken.SetMix(Mix({quiet, Voice(VoiceKind::kTone, 1000, 0, 0.0)}));
  Append(cut, Render(taken, 4410));
  EXPECT_GT(Peak(cut, 22050 - 441, 441), 1000);
  EXPECT_EQ(Peak(cut, 22050 + VoiceBank::kEaseFrames, 4410), 0);
  // The ring at 0.5 s (about 2,900 LSB) steps up to 415 at 1 kHz; a cut would drop by all of it.
  EXPECT_LT(test::LargestStep(cut, 22050 - 441, 22050 + 441), 600);
}

// The lag at which the left ear best matches the right over `count` frames from `from`: the
// delay of the left behind the right.
int LagOfLeft(const std::vector<int16_t>& out, size_t from, size_t count, int most) {
  int best = 0;
  double bestSum = -1e300;
  for (int lag = -most; lag <= most; ++lag) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) {
      sum += static_cast<double>(out[2 * i]) * out[2 * (i - static_cast<size_t>(lag)) + 1];
    }
    if (sum > bestSum) {
      bestSum = sum;
      best = lag;
    }
  }
  return best;
}

// The delay between the ears follows width x sin(beat): 1000 us is 44.1 frames, at the
// quarter periods of a 0.5 Hz swing one way, then the other; a negative beat swings the other
// way first.
TEST(VoiceBank, ASpinSwingsTheDelayBetweenTheEarsByItsWidthAtItsBeat) {
  const VoiceParameters quiet = Voice(VoiceKind::kTone, 300, 0, 0.0);
  for (const double beat : {0.5, -0.5}) {
    const std::vector<int16_t> out =
        RenderMix(Mix({quiet, Spin(1000, beat, 0.5, NoiseColour::kWhite)}), 2 * 44100);
    const int sign = beat > 0 ? 1 : -1;
    struct Moment {
      double seconds;
      int lag;
    };
    for (const Moment m : {Moment{0.5, 44 * sign}, Moment{1.0, 0}, Moment{1.5, -44 * sign}}) {
      const auto centre = static_cast<size_t>(m.seconds * 44100);
      EXPECT_NEAR(LagOfLeft(out, centre - 220, 441, 60), m.lag, 1) << beat << " " << m.seconds;
    }
  }
}

// The delay moves the noise, not its level: each colour's spin is as loud as that colour's
// plain noise at the same level.
TEST(VoiceBank, ASpinIsAsLoudAsItsColoursPlainNoise) {
  const VoiceParameters quiet = Voice(VoiceKind::kTone, 300, 0, 0.0);
  const size_t frames = 44100 * 8;
  struct Case {
    NoiseColour colour;
    MixParameters plain;
    double within;  // dB; the brown walk wanders slowly, so its RMS settles slowly
  } cases[] = {{NoiseColour::kPink, Mix({}, 0.0, 0.5), 0.3},
               // The interpolator passes up to 95 % of the Nyquist frequency: white loses its
               // top kilohertz, a third of a dB.
               {NoiseColour::kWhite, Mix({}, 0.0, 0.0, 0.5), 0.5},
               {NoiseColour::kBrown, Mix({}, 0.5), 1.0}};
  for (const Case& c : cases) {
    const std::vector<int16_t> spin =
        RenderMix(Mix({quiet, Spin(5000, 0.3, 0.5, c.colour)}), frames);
    const double reference = ChannelRms(RenderMix(c.plain, frames), 0);
    for (const int ear : {0, 1}) {
      EXPECT_NEAR(20 * std::log10(ChannelRms(spin, ear) / reference), 0.0, c.within)
          << static_cast<int>(c.colour) << " ear " << ear;
    }
  }
}

TEST(VoiceBank, VoicesComeAndGoWithoutAClickAndKeepTheirPhase) {
  ToneGenerator generator;
  generator.SetMix(Mix({Voice(VoiceKind::kBinaural, 200, 10, 0.5)}));
  std::vector<int16_t> out = Render(generator, 4410);
  // A second voice arrives, then both go (mid-cycle: 123.4 cycles of the second).
  generator.SetMix(
      Mix({Voice(VoiceKind::kBinaural, 200, 10, 0.5), Voice(VoiceKind::kTone, 1234, 0, 0.5)}));
  std::vector<int16_t> more = Render(generator, 4410);
  generator.SetMix(Mix({}));
  std::vector<int16_t> end = Render(generator, 4410);
  out.insert(out.end(), more.begin(), more.end());
  out.insert(out.end(), end.begin(), end.end());
  // The steepest step of a 0.5 sine at 1234 Hz plus one at 205 Hz is about 3,400 LSB; a cut
  // would drop by 9,600 at once.
  EXPECT_LT(test::LargestStep(out, 1, out.size() / 2), 4000);
  EXPECT_EQ(end.back(), 0);
  // From the plain path into the bank: the same voice carries on in phase.
  ToneGenerator mixed;
  mixed.SetParameters(205.0, 195.0, 0.5, 0.0);
  std::vector<int16_t> joined = Render(mixed, 1000);
  mixed.SetMix(Mix({Voice(VoiceKind::kBinaural, 200, 10, 0.5)}));
  const std::vector<int16_t> after = Render(mixed, 1000);
  joined.insert(joined.end(), after.begin(), after.end());
  // The plain path's table steps up to 5 positions here (about 500 LSB); a phase jump would
  // be up to 16,000.
  EXPECT_LT(test::LargestStep(joined, 1, joined.size() / 2), 600);
}

}  // namespace
}  // namespace pulsewell
