// The wave devices over the manual mixer: conversion, volume, saturation, buffer order and
// completion, pause, reset and close, driven synchronously by PullMixer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/wave/wave_fixture.h"
#include "tests/support/audio_analysis.h"

namespace pulsewell::platform::test {
namespace {

using ::pulsewell::test::ChannelRms;
using ::pulsewell::test::EstimateFrequency;
using ::pulsewell::test::Frames;
using ::pulsewell::test::ToneAmplitude;

// Drives wave output devices by hand, so results are exact and no sound hardware is involved. A
// test opens devices, queues headers over sample data it owns, and pulls a chosen number of
// frames. The pull mixes on the calling thread and runs the completion callbacks there, so output
// and recorded completions can be compared as soon as it returns. The fixture puts the manual
// mixer in place before each test and shuts the wave output down afterwards. Sample data has to
// outlive its queued header, which is why tests pull to the end of a buffer or reset before
// closing.
class ManualMixer : public ::testing::Test {
 protected:
  void SetUp() override { UseManualMixer(); }
  void TearDown() override { ShutdownWaveOutput(); }
};

// Left rises by 3 per frame and right sits 1000 above it, so a lost, repeated or swapped frame
// changes the comparison. Start and length must keep values within int16_t: Ramp(3000, -4000) ends
// at -4000 + 2999 * 3 + 1000 = 5997.
std::vector<int16_t> Ramp(size_t frames, int start) {
  return StereoFrames(frames, [start](size_t i, int c) {
    return static_cast<int16_t>(start + static_cast<int>(i) * 3 + c * 1000);
  });
}

TEST_F(ManualMixer, BuffersPlayBitExactBackToBackAndFinishInOrder) {
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  // The lengths differ but add up to 3000 frames, so the 3300 pulled below end in 300 frames of
  // silence.
  std::vector<int16_t> data[3] = {Ramp(1000, -9000), Ramp(1001, 100), Ramp(999, 7000)};
  WAVEHDR headers[3];
  for (int i = 0; i < 3; ++i) {
    // The vector's size already counts both channels, so times 2 gives bytes: 1000 frames are 2000
    // samples, or 4000 bytes.
    headers[i] = Header(data[i].data(), data[i].size() * 2);
    Queue(device, &headers[i]);
    EXPECT_EQ(headers[i].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  }
  const std::vector<int16_t> out = Pull(3300);
  std::vector<int16_t> expected;
  for (const auto& d : data) expected.insert(expected.end(), d.begin(), d.end());
  expected.resize(3300 * 2, 0);
  EXPECT_EQ(out, expected);
  EXPECT_THAT(completions.done, ::testing::ElementsAre(&headers[0], &headers[1], &headers[2]));
  // By the time the callback runs, the in-queue flag must be cleared and the done flag set; a
  // header still marked as queued would be refused if the callback wrote it again.
  for (uint32_t flags : completions.flagsAtDone) EXPECT_EQ(flags, WHDR_PREPARED | WHDR_DONE);
  for (auto id : completions.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(completions.opens, 1);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(completions.closes, 1);
}

TEST_F(ManualMixer, ABufferQueuedAgainByItsCallbackContinuesWithoutAGap) {
  Completions completions;
  // One play from the test and four from the callback make the five plays expected below.
  completions.requeues = 4;
  HWAVEOUT device = Open(kCdFormat, &completions);
  std::vector<int16_t> data = Ramp(441, -600);
  WAVEHDR header = Header(data.data(), data.size() * 2);
  Queue(device, &header);
  // The pull covers 2205 frames of sound and 100 of silence, which shows that the requeuing stops.
  const std::vector<int16_t> out = Pull(5 * 441 + 100, 1024);
  std::vector<int16_t> expected;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), data.begin(), data.end());
  expected.resize(out.size(), 0);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(completions.DoneCount(), 5u);
  EXPECT_EQ(completions.refused, 0);
  waveOutClose(device);
}

struct ConversionCase {
  uint32_t rate;
  uint16_t bits;
  uint16_t channels;
};

class Conversion : public ManualMixer, public ::testing::WithParamInterface<ConversionCase> {};

// One second of a device's own format comes out as one second at 44.1 kHz with its tones,
// levels and length intact; the second half, queued by the first half's callback, joins it
// across the converters without a gap or a click.
TEST_P(Conversion, KeepsPitchLevelAndLength) {
  const ConversionCase c = GetParam();
  const WAVEFORMATEX format = Pcm(c.rate, c.bits, c.channels);
  // A mono source feeds both output channels, so the right one is then checked for the left one's
  // tone.
  const double rightHz = c.channels == 2 ? 1500.0 : 1000.0;
  std::vector<char> bytes = ToneBytes(format, 1000.0, rightHz, c.rate, 0.5);
  // Dividing before multiplying keeps the cut on a whole frame. At 11025 Hz, 8-bit mono, the first
  // half is 5512 bytes and the second takes the remaining 5513.
  const size_t half = c.rate / 2 * format.nBlockAlign;
  Completions completions;
  WAVEHDR second = Header(bytes.data() + half, bytes.size() - half);
  completions.requeues = 1;
  // The single requeue submits this header instead of repeating the first, hence two completions
  // in all.
  completions.followUp = &second;
  HWAVEOUT device = Open(format, &completions);
  WAVEHDR header = Header(bytes.data(), half);
  Queue(device, &header);
  const std::vector<int16_t> out = Pull(44100 + 4410);
  // Leaves out 200 frames at each end, where the converters' edges would disturb the estimates;
  // frames 200 to 43899 remain.
  const std::vector<int16_t> played = Frames(out, 200, 44100 - 400);
  EXPECT_NEAR(EstimateFrequency(played, 0), 1000.0, 0.05);
  EXPECT_NEAR(EstimateFrequency(played, 1), rightHz, 0.05);
  EXPECT_NEAR(ToneAmplitude(played, 0, 1000.0), 0.5, 0.02);
  EXPECT_NEAR(ToneAmplitude(played, 1, rightHz), 0.5, 0.02);
  // Each window of 441 frames is 10 ms, exactly ten cycles of 1000 Hz, so its RMS should be 0.5 /
  // sqrt(2), about 0.354, whatever the phase. A gap where the halves meet, near frame 22050, would
  // pull down its own window even if the averages over the whole second still passed.
  for (size_t at = 200; at + 441 < 44100 - 200; at += 441) {
    ASSERT_NEAR(ChannelRms(Frames(out, at, 441), 0), 0.5 / std::sqrt(2.0), 0.02) << at;
  }
  EXPECT_LT(ChannelRms(Frames(out, 44100 + 200, 4000), 0), 1e-3);
  EXPECT_EQ(completions.DoneCount(), 2u);
  EXPECT_EQ(completions.refused, 0);
  waveOutClose(device);
}

INSTANTIATE_TEST_SUITE_P(Formats, Conversion,
                         ::testing::Values(ConversionCase{44100, 16, 2},
                                           ConversionCase{44100, 16, 1},
                                           ConversionCase{22050, 16, 1},
                                           ConversionCase{48000, 16, 2},
                                           ConversionCase{11025, 8, 1}, ConversionCase{8000, 8, 1},
                                           ConversionCase{32000, 8, 2}),
                         [](const auto& test) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, giving for example 44100Hz16bit2ch.
                           return std::to_string(test.param.rate) + "Hz" +
                                  std::to_string(test.param.bits) + "bit" +
                                  std::to_string(test.param.channels) + "ch";
                         });

std::vector<int16_t> Constant(size_t frames, int16_t left, int16_t right) {
  return StereoFrames(frames, [=](size_t, int c) { return c == 0 ? left : right; });
}

TEST_F(ManualMixer, VolumeScalesEachChannelAndDevicesSumWithSaturation) {
  Completions completions;
  HWAVEOUT a = Open(kCdFormat, &completions);
  HWAVEOUT b = Open(kCdFormat, &completions);
  uint32_t volume = 0;
  EXPECT_EQ(waveOutGetVolume(a, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0xFFFFFFFFu);  // a new device plays at full volume

  std::vector<int16_t> loud = Constant(100, 30000, -30000);
  std::vector<int16_t> scaled = Constant(100, 20000, 20000);
  WAVEHDR ha = Header(loud.data(), loud.size() * 2);
  WAVEHDR hb = Header(loud.data(), loud.size() * 2);
  Queue(a, &ha);
  Queue(b, &hb);
  // Pulling exactly 100 frames uses up both loud buffers, so the next pull holds nothing but the
  // scaled ones.
  std::vector<int16_t> out = Pull(100);
  EXPECT_EQ(out[0], 32767);  // 60000 clipped, not wrapped
  EXPECT_EQ(out[1], -32768);

  EXPECT_EQ(waveOutSetVolume(a, 0xFFFF0000u), MMSYSERR_NOERROR);  // left silent
  // The low word is the left volume and the high word the right: here left is 0xC000, three
  // quarters, and right is 0x4000, one quarter.
  EXPECT_EQ(waveOutSetVolume(b, 0x4000C000u), MMSYSERR_NOERROR);
  WAVEHDR hs = Header(scaled.data(), scaled.size() * 2);
  WAVEHDR hs2 = Header(scaled.data(), scaled.size() * 2);
  Queue(a, &hs);
  Queue(b, &hs2);
  out = Pull(100);
  EXPECT_EQ(out[0], 15000);         // 0 + 20000 * 0xC000 / 0x10000
  EXPECT_EQ(out[1], 20000 + 5000);  // 20000 + 20000 * 0x4000 / 0x10000
  EXPECT_EQ(out[198], 15000);
  waveOutClose(a);
  waveOutClose(b);
}

TEST_F(ManualMixer, PauseContributesSilenceAndRestartContinuesWhereItWas) {
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  std::vector<int16_t> data = Ramp(3000, -4000);
  WAVEHDR header = Header(data.data(), data.size() * 2);
  Queue(device, &header);
  std::vector<int16_t> out = Pull(1000);
  EXPECT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  // Longer than the 2000 frames still queued, so a pause that went on consuming the buffer in
  // silence would complete it and fail the count below.
  const std::vector<int16_t> paused = Pull(2500);
  EXPECT_EQ(paused, std::vector<int16_t>(paused.size(), 0));
  EXPECT_EQ(completions.DoneCount(), 0u);
  EXPECT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  const std::vector<int16_t> rest = Pull(2000);
  out.insert(out.end(), rest.begin(), rest.end());
  // The pulls before and after the pause must join into the original ramp, with no frame skipped
  // or played twice.
  EXPECT_EQ(Frames(out, 0, 3000), data);
  EXPECT_EQ(completions.DoneCount(), 1u);
  waveOutClose(device);
}

TEST_F(ManualMixer, ResetHandsEveryBufferBackBeforeItReturnsAndCloseEndsCallbacks) {
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  // Held by pointer so that the samples can be freed before the final pull. All three headers
  // share them.
  auto data = std::make_unique<std::vector<int16_t>>(Ramp(2000, 0));
  WAVEHDR headers[3];
  for (auto& header : headers) {
    header = Header(data->data(), data->size() * 2);
    Queue(device, &header);
  }
  // Stops inside the first buffer, so the reset meets one partly played buffer and two untouched
  // ones.
  Pull(500);
  // A refused close leaves the device open and its queue intact, as the calls that follow rely on.
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &headers[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // No pull comes between the reset and this check, so the reset itself has to deliver the
  // callbacks, in queue order.
  EXPECT_THAT(completions.done, ::testing::ElementsAre(&headers[0], &headers[1], &headers[2]));
  for (uint32_t flags : completions.flagsAtDone) EXPECT_EQ(flags, WHDR_PREPARED | WHDR_DONE);
  const std::vector<int16_t> after = Pull(1000);
  EXPECT_EQ(after, std::vector<int16_t>(after.size(), 0));  // nothing converted lingers

  for (auto& header : headers) {
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unpreparing clears only the prepared flag; the done flag stays.
    EXPECT_EQ(header.dwFlags, WHDR_DONE);
  }
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  data.reset();  // the buffers are gone; the sanitizer builds catch any later read
  Pull(1000);
  EXPECT_EQ(completions.DoneCount(), 3u);
  EXPECT_EQ(completions.closes, 1);
  EXPECT_EQ(waveOutWrite(device, &headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

// A completion function may reset or close its own device; the layer must not deadlock or
// touch the device afterwards.
struct SelfClosing {
  // Set after the open but before the first buffer is queued, since the callback reads it only on
  // completion.
  WAVEHDR* header = nullptr;
  int done = 0;
  static void Proc(HWAVEOUT device, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t) {
    auto* self = reinterpret_cast<SelfClosing*>(instance);
    if (message != WOM_DONE) return;
    // The count goes up before the write and reset, so the completion the reset causes sees 2 and
    // closes the device while the first call is still inside waveOutReset. That outer reset must
    // still return success.
    if (++self->done == 1) {
      EXPECT_EQ(waveOutWrite(device, self->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      EXPECT_EQ(waveOutReset(device), MMSYSERR_NOERROR);  // hands the re-queued one back
    } else {
      EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
  }
};

TEST_F(ManualMixer, ACallbackMayResetAndCloseItsOwnDevice) {
  SelfClosing self;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, SelfClosing::Proc,
                        reinterpret_cast<uintptr_t>(&self), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<int16_t> data = Ramp(300, 0);
  WAVEHDR header = Header(data.data(), data.size() * 2);
  self.header = &header;
  Queue(device, &header);
  // The buffer ends after 300 frames, so the mixer has to carry on for 700 more with the device
  // closed in the middle of the pull.
  Pull(1000);
  EXPECT_EQ(self.done, 2);
  EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);  // closed
}

TEST_F(ManualMixer, APartialTrailingFrameIsNotPlayed) {
  Completions completions;
  HWAVEOUT device = Open(kCdFormat, &completions);
  std::vector<int16_t> data = Constant(11, 1234, -1234);
  data.back() = 32767;  // the right half of frame 10, cut off by the length below
  // The length is 43 bytes: ten whole frames, then the left sample and one byte of the right
  // sample of frame 10. That left sample is complete but must stay silent too, so out[20] is 0,
  // not 1234.
  WAVEHDR header = Header(data.data(), 10 * 4 + 3);
  Queue(device, &header);
  const std::vector<int16_t> out = Pull(20);
  EXPECT_EQ(out[19], -1234);
  EXPECT_EQ(out[20], 0);
  EXPECT_EQ(out[21], 0);
  EXPECT_EQ(completions.DoneCount(), 1u);
  waveOutClose(device);
}

TEST_F(ManualMixer, BadCallsAreRefusedWithTheirCodes) {
  Completions completions;
  HWAVEOUT device = nullptr;
  // In order: unsupported bit depth, too many channels, zero rate, a tag other than
  // WAVE_FORMAT_PCM with otherwise consistent sizes, and a block align of 2 where two 16-bit
  // channels need 4.
  const WAVEFORMATEX bad[] = {Pcm(44100, 24, 2), Pcm(44100, 16, 3), Pcm(0, 16, 2),
                              WAVEFORMATEX{3, 2, 44100, 352800, 8, 32, 0},
                              WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}};
  for (const WAVEFORMATEX& format : bad) {
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, Completions::Proc, 0, CALLBACK_FUNCTION),
              WAVERR_BADFORMAT)
        << format.nChannels << "ch " << format.wBitsPerSample << "bit";
  }
  EXPECT_EQ(waveOutOpen(&device, 1, &kCdFormat, nullptr, 0, 0), MMSYSERR_BADDEVICEID);
  // A null callback is an error only together with CALLBACK_FUNCTION; the open below succeeds
  // without either.
  EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &kCdFormat, nullptr, 0, CALLBACK_FUNCTION),
            MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &kCdFormat, nullptr, 0, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  ASSERT_EQ(waveOutOpen(&device, 0, &kCdFormat, nullptr, 0, 0), MMSYSERR_NOERROR);

  std::vector<int16_t> data = Ramp(10, 0);
  WAVEHDR header = Header(data.data(), data.size() * 2);
  EXPECT_EQ(waveOutWrite(device, &header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(device, &header, 16), MMSYSERR_INVALPARAM);
  Queue(device, &header);
  EXPECT_EQ(waveOutWrite(device, &header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  int dummy = 0;
  // Points at an int rather than a device, so the layer has to reject the handle by its value,
  // without reading through it.
  const HWAVEOUT foreign = reinterpret_cast<HWAVEOUT>(&dummy);
  EXPECT_EQ(waveOutSetVolume(foreign, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPause(nullptr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(foreign), MMSYSERR_INVALHANDLE);
  Pull(20);  // a device without a callback still plays and finishes its buffers
  EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// The envelope follows its device's frames and shapes the whole mix: another device's sound
// (a cue) starting later, and the frames where the leading device has run dry.
TEST_F(ManualMixer, TheMixEnvelopeShapesEveryDeviceOnItsLeadersClock) {
  Completions leaderDone;
  Completions otherDone;
  HWAVEOUT leader = Open(kCdFormat, &leaderDone);
  HWAVEOUT other = Open(kCdFormat, &otherDone);
  // Rises over the first 1000 frames, falls over the last 500 and reaches zero at frame 3000.
  const MixEnvelope envelope{1000, 500, 3000};
  SetMixEnvelope(leader, envelope);
  std::vector<int16_t> tone = StereoFrames(2500, [](size_t, int) { return int16_t{8000}; });
  std::vector<int16_t> cue = StereoFrames(3000, [](size_t, int) { return int16_t{4000}; });
  WAVEHDR toneHeader = Header(tone.data(), tone.size() * 2);
  WAVEHDR cueHeader = Header(cue.data(), cue.size() * 2);
  Queue(leader, &toneHeader);
  const std::vector<int16_t> first = Pull(400);
  // The cue joins at mix frame 400, in the middle of the rise, and must take the leader's gain
  // there rather than start a rise of its own.
  Queue(other, &cueHeader);
  std::vector<int16_t> out = Pull(3000);
  out.insert(out.begin(), first.begin(), first.end());
  for (size_t i = 0; i < 3400; ++i) {
    const int sum = (i < 2500 ? 8000 : 0) + (i >= 400 ? 4000 : 0);
    // Past its 2500 frames the leader is dry: the gain holds at its last frame's.
    const double gain = MixEnvelopeGain(envelope, std::min<size_t>(i, 2499));
    // At frame 500 the sum is 12000 and the gain 0.5, giving 6000. From frame 2500 on, the cue
    // alone stays at 4000: the leader's clock stopped at 2499, just before the fall begins. The
    // tolerance allows for rounding to whole samples.
    ASSERT_NEAR(out[2 * i], sum * gain, 0.5001) << i;
    ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
  }
  // Raised-cosine: half way up at the middle of the rise, flat between the fades.
  EXPECT_DOUBLE_EQ(MixEnvelopeGain(envelope, 500), 0.5);
  EXPECT_DOUBLE_EQ(MixEnvelopeGain(envelope, 0), 0.0);
  EXPECT_DOUBLE_EQ(MixEnvelopeGain(envelope, 1500), 1.0);
  EXPECT_DOUBLE_EQ(MixEnvelopeGain(envelope, 2750), 0.5);
  EXPECT_DOUBLE_EQ(MixEnvelopeGain(envelope, 3000), 0.0);
  // A new sound after a break starts the envelope again.
  waveOutBreak(leader);
  WAVEHDR again = Header(tone.data(), tone.size() * 2);
  Queue(leader, &again);
  const std::vector<int16_t> next = Pull(600);
  // Had the envelope not restarted, the gain would still be 1 and this sample 8000.
  EXPECT_EQ(next[0], 0);
  EXPECT_NEAR(next[2 * 500], 8000 * 0.5, 0.5001);
  // Plays the 1900 frames left of the tone, so that the leader can close without being refused as
  // still playing.
  Pull(2000);
  EXPECT_EQ(waveOutClose(other), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(leader), MMSYSERR_NOERROR);
}

// A plain TEST, so the fixture's SetUp does not install the manual mixer. The call must report 0
// frames and leave the caller's buffer as it was, not fill it with silence.
TEST(WaveOutput, PullingWithoutTheManualMixerWritesNothing) {
  int16_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(PullMixer(out, 2), 0u);
  EXPECT_EQ(out[3], 4);
}

}  // namespace
}  // namespace pulsewell::platform::test
