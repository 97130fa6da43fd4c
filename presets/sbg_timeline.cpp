/*
 * Lowers a sequence to back-to-back segments in which every value moves in a straight line.
 * Channel levels are worked out for each time line first, then a window for each change-over. The
 * edges of the windows cut the session into segments, and each channel of a segment is either held
 * or interpolated by its window. Tone sets, windows and time lines share one index, and a channel
 * keeps its index throughout, which is how an old tone meets its successor.
 */
#include "presets/sbg_timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pulsewell::sbg {

namespace {

// One channel of a tone-set with its level worked out (0 to 1).
struct Channel {
  Tone tone;
  double level = 0.0;
};
using ChannelSet = std::vector<Channel>;

// Bells, noises and the mix are left out here because they reach a segment by other routes than
// its voices.
bool IsVoiceKind(Tone::Kind kind) {
  return kind == Tone::Kind::Binaural || kind == Tone::Kind::Plain ||
         kind == Tone::Kind::Isochronic || kind == Tone::Kind::Spin;
}

// The tone-set's channels at their levels: amplitudes over 100 in total are scaled down (the
// background's level apart) unless -N, then all by -V.
ChannelSet LevelsOf(const ToneSet& set, const Sequence& sequence) {
  // Bells count towards the total although they never become voices. Tones of 80 and 70 total 150,
  // so at -V 50 the first gets 0.8 * 100/150 * 0.5, about 0.267.
  double total = 0.0;
  for (const Tone& tone : set.tones) {
    if (tone.kind != Tone::Kind::Mix && tone.kind != Tone::Kind::Empty) total += tone.amplitude;
  }
  const double scale = sequence.normalise && total > 100.0 ? 100.0 / total : 1.0;
  ChannelSet channels;
  for (const Tone& tone : set.tones) {
    const double own = tone.kind == Tone::Kind::Mix ? 1.0 : scale;
    channels.push_back({tone, tone.amplitude / 100.0 * own * sequence.volume / 100.0});
  }
  return channels;
}

// Has static lifetime because ChannelAt returns a reference to it. Its kind is Empty, so tone-sets
// of different lengths compare as if padded with silence.
const Channel kSilent{};

const Channel& ChannelAt(const ChannelSet& set, size_t index) {
  return index < set.size() ? set[index] : kSilent;
}

// Amplitude is left out on purpose: a tone that changes only in level goes on instead of fading
// out and in.
bool SameSound(const Tone& a, const Tone& b) {
  return a.kind == b.kind && a.wave == b.wave && a.colour == b.colour &&
         a.carrierHz == b.carrierHz && a.beatHz == b.beatHz &&
         a.widthMicroseconds == b.widthMicroseconds;
}

// Frequencies and width may differ, but wave and colour have no in-between values, so they must
// match.
bool CanSlide(const Tone& a, const Tone& b) {
  return a.kind == b.kind && a.wave == b.wave && a.colour == b.colour &&
         (IsVoiceKind(a.kind) || a.kind == Tone::Kind::Noise || a.kind == Tone::Kind::Mix);
}

// The window of one change-over: [start, end], with the old tones faded out by `middle` and
// the new ones faded in after it.
struct Window {
  // Seconds from the first time line, with start <= middle <= end. A channel that goes on ignores
  // the middle.
  int64_t start = 0;
  int64_t middle = 0;
  int64_t end = 0;
  bool throughSilence = false;
  bool slide = false;
};

// A channel's sound over part of a segment: the tone and where its values go.
struct Piece {
  Tone tone;
  // These spans carry the moving values; the tone's own carrier, beat and width are not read once
  // the piece is built.
  Span carrier;
  Span beat;
  Span width;
  Span level;
};

double Along(int64_t at, int64_t from, int64_t to) {
  // An empty range counts as already completed, which also avoids dividing by zero.
  return to == from ? 1.0 : static_cast<double>(at - from) / static_cast<double>(to - from);
}

Span Between(double from, double to, double a, double b) {
  return {from + (to - from) * a, from + (to - from) * b};
}

Piece Held(const Channel& channel, Span level) {
  Piece piece;
  piece.tone = channel.tone;
  piece.carrier = {channel.tone.carrierHz, channel.tone.carrierHz};
  piece.beat = {channel.tone.beatHz, channel.tone.beatHz};
  piece.width = {channel.tone.widthMicroseconds, channel.tone.widthMicroseconds};
  piece.level = level;
  return piece;
}

// Channel `index` over the segment [a, b] within `window`, from `old` to `next`.
Piece InWindow(const Window& window, const Channel& old, const Channel& next, int64_t a,
               int64_t b) {
  const Tone::Kind oldKind = old.tone.kind;
  const Tone::Kind newKind = next.tone.kind;
  // Noise and mix move straight to their new level even without "==", as they have no frequency to
  // jump. A voice with another frequency needs "==" on both sides.
  const bool goesOn =
      !window.throughSilence && oldKind != Tone::Kind::Empty &&
      (SameSound(old.tone, next.tone) ||
       ((window.slide || oldKind == Tone::Kind::Noise || oldKind == Tone::Kind::Mix) &&
        CanSlide(old.tone, next.tone)));
  if (goesOn) {
    // Progress runs over the whole window, so both halves join up. In a window from 70 to 130, the
    // segment from 70 to 100 takes a carrier sliding from 200 to 210 Hz only as far as 205.
    const double pa = Along(a, window.start, window.end);
    const double pb = Along(b, window.start, window.end);
    Piece piece;
    piece.tone = next.tone;
    piece.carrier = Between(old.tone.carrierHz, next.tone.carrierHz, pa, pb);
    piece.beat = Between(old.tone.beatHz, next.tone.beatHz, pa, pb);
    piece.width = Between(old.tone.widthMicroseconds, next.tone.widthMicroseconds, pa, pb);
    piece.level = Between(old.level, next.level, pa, pb);
    return piece;
  }
  // The middle is itself a break, so a segment lies wholly on one side of it and needs only one of
  // the two fades.
  if (b <= window.middle) {
    if (oldKind == Tone::Kind::Empty) return Piece{};
    const double pa = Along(a, window.start, window.middle);
    const double pb = Along(b, window.start, window.middle);
    return Held(old, Between(old.level, 0.0, pa, pb));
  }
  if (newKind == Tone::Kind::Empty) return Piece{};
  const double pa = Along(a, window.middle, window.end);
  const double pb = Along(b, window.middle, window.end);
  return Held(next, Between(0.0, next.level, pa, pb));
}

void AddTo(Span& sum, Span level) {
  sum.from += level.from;
  sum.to += level.to;
}

}  // namespace

TimelineResult LowerSequence(const Sequence& sequence, const std::string& path) {
  TimelineResult result;
  const std::vector<TimeLine>& lines = sequence.timeLines;
  const size_t count = lines.size();
  // Needs at least one time line; back() on an empty vector is undefined.
  const int64_t last = lines.back().seconds;
  const int64_t end = sequence.lengthSeconds ? *sequence.lengthSeconds : last;
  // Past this check the breaks 0 and end differ, so there is at least one segment.
  if (end <= 0) {
    result.error = path + ": the sequence has one time line and no -L, so it has no length";
    return result;
  }
  // Milliseconds to half the fade in seconds: 60000 gives 30, and 5000 gives 2.5, which rounds to
  // 3.
  const int64_t half = std::llround(
      static_cast<double>(sequence.fadeMilliseconds.value_or(kDefaultFadeMilliseconds)) / 2000.0);

  std::vector<ChannelSet> sets;
  for (const TimeLine& line : lines)
    sets.push_back(LevelsOf(sequence.toneSets[line.toneSet], sequence));

  // The file's tone channels, in channel order: each becomes one voice position.
  std::vector<size_t> voiceChannels;
  // A channel that is a voice in one tone-set gets a position in every segment, so voices keep
  // their order from one segment to the next.
  for (size_t c = 0; c < kMaxTones; ++c) {
    bool used = false;
    for (const ChannelSet& set : sets) used = used || IsVoiceKind(ChannelAt(set, c).tone.kind);
    if (used) voiceChannels.push_back(c);
  }

  // The last line has no next one, so its huge value leaves the fade as the only limit.
  const auto periodHalf = [&](size_t i) {
    return i + 1 < count ? (lines[i + 1].seconds - lines[i].seconds) / 2
                         : std::numeric_limits<int64_t>::max() / 4;
  };
  std::vector<Window> windows(count);
  for (size_t j = 0; j < count; ++j) {
    Window& w = windows[j];
    const int64_t t = lines[j].seconds;
    const int64_t after = std::min(half, periodHalf(j));
    if (j == 0) {
      w = {0, 0, after, true, false};
    } else if (lines[j - 1].slide) {
      // The transition begins once the previous one is over. With a first fade-in ending at 30 and
      // the next line at 100, it runs from 30 to 100 with its middle at 65.
      w.start = windows[j - 1].end;
      w.end = t;
      w.middle = w.start + (w.end - w.start) / 2;
    } else {
      // Halving the periods keeps neighbouring windows from overlapping. For lines at 0, 40 and
      // 100 with a half fade of 30, the second window is 20 to 70 and the third starts at 70.
      w.start = t - std::min(half, periodHalf(j - 1));
      w.middle = t;
      w.end = t + after;
    }
    if (j > 0) {
      // One mark is enough for silence, but a slide needs "=" on both sides. This flag is separate
      // from the time line's own slide, which only sets the window's extent.
      w.throughSilence = lines[j - 1].fadeOut == '>' || lines[j].fadeIn == '<';
      w.slide = lines[j - 1].fadeOut == '=' && lines[j].fadeIn == '=';
    }
  }

  std::vector<int64_t> breaks = {0, end};
  for (const Window& w : windows) {
    for (const int64_t at : {w.start, w.middle, w.end}) {
      // Lines at 0 and 100 with the default fade give breaks at 0, 30, 70 and 100. The last window
      // would run to 130, so the session ends halfway through it.
      if (at > 0 && at < end) breaks.push_back(at);
    }
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

  size_t window = 0;  // the last window starting at or before the segment
  size_t struck = 0;  // the next time line whose bells are still to ring
  for (size_t k = 0; k + 1 < breaks.size(); ++k) {
    const int64_t a = breaks[k];
    const int64_t b = breaks[k + 1];
    while (window + 1 < count && windows[window + 1].start <= a) ++window;
    const Window& w = windows[window];
    const bool inside = a >= w.start && b <= w.end && w.start < w.end;
    Segment segment;
    segment.seconds = b - a;
    // Each channel's part of the segment, for the noises and mix and for the voices alike.
    Piece pieces[kMaxTones];
    for (size_t c = 0; c < kMaxTones; ++c) {
      if (inside) {
        const Channel& old = window == 0 ? kSilent : ChannelAt(sets[window - 1], c);
        pieces[c] = InWindow(w, old, ChannelAt(sets[window], c), a, b);
      } else {
        // Outside its window the current tone-set simply holds, until the next window starts.
        const Channel& steady = ChannelAt(sets[window], c);
        pieces[c] = Held(steady, {steady.level, steady.level});
      }
    }
    for (const Piece& piece : pieces) {
      switch (piece.tone.kind) {
        case Tone::Kind::Noise:
          // A segment has one level per noise colour, so channels of the same colour add up: 0.2
          // and 0.3 of pink play as 0.5.
          AddTo(piece.tone.colour == NoiseColour::kBrown   ? segment.brown
                : piece.tone.colour == NoiseColour::kWhite ? segment.white
                                                           : segment.pink,
                piece.level);
          break;
        case Tone::Kind::Mix:
          AddTo(segment.mix, piece.level);
          break;
        default:
          break;
      }
    }
    for (const size_t c : voiceChannels) {
      const Piece& piece = pieces[c];
      // Stays Empty when the channel is silent here, and is still pushed to hold its position.
      Voice voice;
      if (IsVoiceKind(piece.tone.kind)) {
        voice.kind = piece.tone.kind;
        voice.wave = piece.tone.wave;
        voice.colour = piece.tone.colour;
        voice.carrierHz = piece.carrier;
        voice.beatHz = piece.beat;
        voice.widthMicroseconds = piece.width;
        voice.level = piece.level;
      }
      segment.voices.push_back(voice);
    }
    // A time line inside the session is always a break, as the middle or end of its window, so its
    // bells meet a segment that starts exactly then. A line at the session's end has no such
    // segment and rings none.
    for (; struck < count && lines[struck].seconds <= a; ++struck) {
      if (lines[struck].seconds != a) continue;
      for (const Channel& channel : sets[struck]) {
        if (channel.tone.kind == Tone::Kind::Bell) {
          segment.bells.push_back({channel.tone.carrierHz, channel.level});
        }
      }
    }
    result.timeline.segments.push_back(std::move(segment));
  }
  result.timeline.lengthSeconds = end;
  return result;
}

}  // namespace pulsewell::sbg
