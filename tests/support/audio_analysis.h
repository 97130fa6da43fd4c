// Measurements on interleaved 16-bit stereo audio for the tests of every layer: the
// frequency of the strongest tone in one channel, the level of a channel, of a band or of
// one frequency. Channel 0 is left, 1 is right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pulsewell::test {

inline constexpr double kTestRate = 44100.0;

// One channel of interleaved stereo as doubles in -1..1.
std::vector<double> Channel(const std::vector<int16_t>& stereo, int channel);

// The frequency of the strongest tone between minHz and maxHz, to a small fraction of a
// hertz given a second or more of audio (Hann window, FFT peak, then a fine search of the
// windowed spectrum). Returns 0 for silence.
double EstimateFrequency(const std::vector<int16_t>& stereo, int channel, double minHz = 20.0,
                         double maxHz = 20000.0, double rate = kTestRate);

// Root mean square of a channel, in full-scale units (a full-scale sine gives about 0.707).
double ChannelRms(const std::vector<int16_t>& stereo, int channel);

// Amplitude (peak, full scale = 1) of the component at `hz`, windowed so that neighbours a
// few hertz away do not leak in much.
double ToneAmplitude(const std::vector<int16_t>& stereo, int channel, double hz,
                     double rate = kTestRate);

// RMS of the part of a channel between lowHz and highHz (from the power spectrum).
double BandRms(const std::vector<int16_t>& stereo, int channel, double lowHz, double highHz,
               double rate = kTestRate);

// The Hann-windowed amplitude spectrum of a channel (a sine of amplitude A peaks near A),
// zero-padded to a power of two; bin k lies at k x binHz.
std::vector<double> AmplitudeSpectrum(const std::vector<int16_t>& stereo, int channel,
                                      double& binHz, double rate = kTestRate);

// The largest sample-to-sample step of either channel over frames [from, to) (clamped to what
// there is); silence precedes the first frame.
int LargestStep(const std::vector<int16_t>& stereo, size_t from, size_t to);

// Frames [first, first + count) of interleaved stereo (clamped to what there is).
std::vector<int16_t> Frames(const std::vector<int16_t>& stereo, size_t first, size_t count);

}  // namespace pulsewell::test
