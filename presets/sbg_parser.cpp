/*
 * Parses a sequence's text in two stages. The first goes line by line: it splits a line into
 * tokens, picks a reader by the first token, and stores tone-sets, blocks and raw time lines. The
 * second, entered only when no error was found, expands block calls and turns clock times into
 * seconds from the first line. Problems go into one error list and reading goes on with the next
 * line, so a single run can report several. A Parser serves one text: its state isn't reset, and
 * the results are moved out at the end.
 */
#include "presets/sbg_parser.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "presets/preset_file.h"

namespace pulsewell::sbg {

namespace {

constexpr int64_t kDaySeconds = 24 * 60 * 60;
// Bounds the recursion of PlaceLine: a block called at depth 64 is refused, so a chain of 64
// nested blocks is the deepest that expands.
constexpr int kMaxBlockDepth = 64;

// A run of characters viewed in the text being parsed, not copied, so whatever outlives the parse
// must be copied into a string. Columns count bytes from 1.
struct Token {
  std::string_view text;
  Place place;
};

// Hours don't wrap at a day: 90000 seconds, 01:00 on the second day, gives "25:00:00".
std::string Seconds(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string Quote(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// ASCII only. As a name starts with a letter, a two-character name can't be taken for a pair of
// fade marks, nor a name for "->".
bool IsName(std::string_view name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  for (const char c : name) {
    if (!IsLetter(c) && !IsDigit(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// "wave00", "custom17", "noise03": the format's user-defined shapes.
bool IsNumberedDefinition(std::string_view name, std::string_view stem) {
  // Exactly two digits must follow the stem, so "wave1" and "wave001" stay ordinary names.
  return name.size() == stem.size() + 2 && name.substr(0, stem.size()) == stem &&
         IsDigit(name[stem.size()]) && IsDigit(name[stem.size() + 1]);
}

std::string_view NumberedDefinitionStem(std::string_view name) {
  for (std::string_view stem : {"wave", "custom", "noise"}) {
    if (IsNumberedDefinition(name, stem)) return stem;
  }
  return {};
}

// A non-negative decimal number at the start of `rest`, which it consumes.
std::optional<double> TakeNumber(std::string_view& rest) {
  // Only digits and dots are gathered, so a sign or an exponent ends the number: "200+8/20" gives
  // 200 and leaves "+8/20".
  size_t length = 0;
  while (length < rest.size() && (IsDigit(rest[length]) || rest[length] == '.')) ++length;
  if (length == 0) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + length, value);
  // The conversion must use up everything gathered, which turns down "1.2.3"; a lone dot or a
  // value too large for a double fails as well. On failure `rest` is left as it was.
  if (error != std::errc() || end != rest.data() + length || !std::isfinite(value)) {
    return std::nullopt;
  }
  rest.remove_prefix(length);
  return value;
}

// "h:mm", "hh:mm:ss" (one- or two-digit fields) at the start of `rest`; seconds, or nothing.
std::optional<int64_t> TakeClock(std::string_view& rest) {
  int64_t fields[3] = {};
  int count = 0;
  // Works on a copy, so `rest` moves only when the whole clock is good.
  std::string_view at = rest;
  for (;;) {
    size_t digits = 0;
    while (digits < at.size() && digits < 2 && IsDigit(at[digits])) ++digits;
    // A third digit in a row fails the clock and isn't left over for the caller: "123:00" is no
    // time.
    if (digits == 0 || (digits < at.size() && IsDigit(at[digits]))) return std::nullopt;
    int64_t value = 0;
    for (size_t i = 0; i < digits; ++i) value = value * 10 + (at[i] - '0');
    fields[count++] = value;
    at.remove_prefix(digits);
    if (count == 3 || at.empty() || at[0] != ':') break;
    at.remove_prefix(1);
  }
  // Hours have no limit here beyond their two digits, since an offset or a length may pass a day;
  // ParseLineTime limits clock times itself. "1:30" gives 1 * 3600 + 30 * 60 = 5400.
  if (count < 2 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  rest = at;
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

struct LineTime {
  bool absolute = false;  // a clock time or NOW starts it
  bool now = false;
  int64_t clock = 0;   // the clock time, when absolute and not NOW
  int64_t offset = 0;  // the sum of the "+hh:mm[:ss]" parts
};

// Reads NOW, a clock time or neither, then offsets until the token is used up; anything left over
// fails it. "22:00+00:30+00:15" gives clock 79200 and offset 1800 + 900 = 2700.
std::optional<LineTime> ParseLineTime(std::string_view text) {
  LineTime time;
  if (text.substr(0, 3) == "NOW") {
    time.absolute = time.now = true;
    text.remove_prefix(3);
  } else if (!text.empty() && IsDigit(text[0])) {
    const std::optional<int64_t> clock = TakeClock(text);
    // 24:00 itself (86400 seconds) is allowed, 24:00:01 is not.
    if (!clock || *clock > kDaySeconds) return std::nullopt;
    time.absolute = true;
    time.clock = *clock;
  }
  while (!text.empty()) {
    if (text[0] != '+') return std::nullopt;
    text.remove_prefix(1);
    const std::optional<int64_t> offset = TakeClock(text);
    if (!offset) return std::nullopt;
    time.offset += *offset;
  }
  return time;
}

bool StartsTimeLine(std::string_view token) {
  // NOW counts only alone or before a '+', so a tone-set called NOWHERE can still be defined.
  const bool now = token.substr(0, 3) == "NOW" && (token.size() == 3 || token[3] == '+');
  return !token.empty() && (IsDigit(token[0]) || token[0] == '+' || now);
}

// A time line as written, before its time is placed on the timeline.
struct RawTimeLine {
  LineTime time;
  char fadeIn = '-';
  char fadeOut = '-';
  bool slide = false;
  std::string name;
  Place place;      // of the line
  Place namePlace;  // of the tone-set or block name
};

// Lines are kept unplaced, because their times count from the call: PlaceLine walks them afresh
// for each call of the block.
struct Block {
  std::vector<RawTimeLine> lines;
  bool complete = false;  // its closing brace has been read
  Place place;
};

class Parser {
 public:
  explicit Parser(const std::string& file) : path(file) {}

  ParseResult Parse(std::string_view text) {
    if (!IsText(text)) return Finish();
    int lineNumber = 0;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // The last line may lack its newline: `end` is then npos, and all that remains is taken as
      // the line.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++lineNumber;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ReadLine(line, lineNumber);
      if (errors.size() >= 50) break;
    }
    if (openBlock) Error(blocks[*openBlock].place, "block '" + *openBlock + "' has no closing '}'");
    // ToneSetFor takes a name it can't find for "off", so an undefined name would turn into
    // silence. Expansion therefore waits for a reading without errors, in which the name on each
    // time line has been checked.
    if (errors.empty()) Expand();
    return Finish();
  }

 private:
  void Error(Place at, const std::string& message) {
    errors.push_back(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                     message);
  }

  ParseResult Finish() {
    ParseResult result;
    result.errors = std::move(errors);
    // The sequence is handed over only when there are no errors, so a caller can test the optional
    // alone. Warnings travel inside the sequence, so a failed parse returns none.
    if (result.errors.empty()) result.sequence = std::move(sequence);
    return result;
  }

  // A NUL byte or malformed UTF-8 says the file is not a sequence file at all.
  bool IsText(std::string_view text) {
    int line = 1;
    for (size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '\n') ++line;
      // The lead byte gives the character's length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx
      // three, 11110xxx four. Other patterns, such as a continuation byte standing alone, give 0
      // and fail below.
      size_t length = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
      // The bounds test comes before the loop, which runs only while `valid` holds, so a character
      // cut short by the end of the text is refused without reading past it.
      bool valid = length != 0 && c != 0 && i + length <= text.size();
      for (size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (!valid) {
        Error({line, 1}, "this is not a text file (a NUL byte or malformed UTF-8)");
        return false;
      }
      i += length;
    }
    return true;
  }

  void ReadLine(std::string_view line, int lineNumber) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ' || line[i] == '\t') {
        ++i;
        continue;
      }
      // A '#' begins a comment wherever it stands, even straight after a token: "200/10#soft"
      // yields "200/10". Only a "##" with nothing but blanks before it is read as description.
      if (line[i] == '#') {
        if (tokens.empty() && line.substr(i, 2) == "##") ReadDescription(line.substr(i + 2));
        break;
      }
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') ++i;
      tokens.push_back({line.substr(start, i - start), {lineNumber, static_cast<int>(start) + 1}});
    }
    if (tokens.empty()) return;
    const std::string_view first = tokens[0].text;
    // The order of these tests matters: a time such as "22:00" contains a colon too, so time lines
    // must be recognised before definitions.
    if (first == "}") {
      CloseBlock(tokens);
    } else if (first.size() > 1 && first[0] == '-' && !StartsTimeLine(first)) {
      ReadOptions(tokens);
    } else if (StartsTimeLine(first)) {
      // Ends the options for the rest of the text. ReadTone copies the default wave into each tone
      // as it is read, so a later -w would miss the tones before it.
      optionsAllowed = false;
      ReadTimeLine(tokens);
    } else if (first.find(':') != std::string_view::npos) {
      optionsAllowed = false;
      ReadDefinition(tokens);
    } else {
      Error(tokens[0].place, Quote(first) + " starts no option, tone-set, block or time line");
    }
  }

  void ReadDescription(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '#')) {
      text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return;
    size_t characters = 0;
    // Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx).
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Only the first description line with any text can become the name. If it is too long it
    // opens the description instead, and no later line takes its place as the name.
    if (!descriptionSeen && characters <= kMaxPresetNameLength) {
      sequence.name = std::string(text);
    } else {
      if (!sequence.description.empty()) sequence.description += ' ';
      sequence.description += text;
    }
    descriptionSeen = true;
  }

  void ReadOptions(const std::vector<Token>& tokens) {
    if (!optionsAllowed) {
      Error(tokens[0].place, "options come before every tone-set and time line");
      return;
    }
    std::vector<std::string> ignored;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      if (token.text.size() < 2 || token.text[0] != '-') {
        Error(token.place, Quote(token.text) + " is not an option");
        return;
      }
      const std::string_view letters = token.text.substr(1);
      // Letters may share a token, but one that takes a value must be the last in it and finds the
      // value in the next token: "-SF 500" is read, "-FS 500" is an error.
      for (size_t k = 0; k < letters.size(); ++k) {
        const char letter = letters[k];
        const std::string name = std::string("-") + letter;
        if (letter == 'S' || letter == 'E') continue;  // the session always runs start to end
        if (letter == 'N') {
          sequence.normalise = false;
          continue;
        }
        if (letter == 'Q' || letter == 'D' || letter == 'O' || letter == 'W') {
          ignored.push_back(name);
          continue;
        }
        const bool takesValue = letter == 'F' || letter == 'm' || letter == 'L' || letter == 'V' ||
                                letter == 'w' || letter == 'o' || letter == 'r' || letter == 'b' ||
                                letter == 'R';
        if (!takesValue) {
          Error(token.place, "option " + name + " is not supported");
          return;
        }
        if (k + 1 != letters.size() || i + 1 == tokens.size()) {
          Error(token.place, "option " + name + " needs a value after it");
          return;
        }
        // Moves the outer loop past the value, which would otherwise be read as an option itself.
        // Ignored options that take a value need this too.
        const Token& value = tokens[++i];
        if (letter == 'o' || letter == 'r' || letter == 'b' || letter == 'R') {
          ignored.push_back(name);
        } else if (!ReadOptionValue(letter, value)) {
          return;
        }
      }
    }
    if (!ignored.empty()) {
      std::string list;
      for (const std::string& name : ignored) list += (list.empty() ? "" : ", ") + name;
      sequence.warnings.push_back(path + ":" + std::to_string(tokens[0].place.line) + ": " + list +
                                  " ignored: they choose an output or a display");
    }
  }

  bool ReadOptionValue(char letter, const Token& value) {
    std::string_view text = value.text;
    switch (letter) {
      case 'F': {
        const std::optional<double> ms = TakeNumber(text);
        // TakeNumber stops at the first character it can't use, so the test for leftover text is
        // what refuses "500ms".
        if (!ms || !text.empty() || *ms > 3600000.0) {
          Error(value.place, "-F takes the fade time in milliseconds (0 to 3600000)");
          return false;
        }
        sequence.fadeMilliseconds = static_cast<int64_t>(std::llround(*ms));
        return true;
      }
      case 'L': {
        const std::optional<int64_t> seconds = TakeClock(text);
        if (!seconds || !text.empty() || *seconds == 0) {
          Error(value.place, "-L takes a length as hh:mm or hh:mm:ss");
          return false;
        }
        sequence.lengthSeconds = *seconds;
        return true;
      }
      case 'V': {
        const std::optional<double> level = TakeNumber(text);
        if (!level || !text.empty() || *level < 1.0 || *level > 100.0) {
          Error(value.place, "-V takes a volume level from 1 to 100");
          return false;
        }
        sequence.volume = *level;
        return true;
      }
      case 'w': {
        const std::optional<WaveShape> wave = WaveNamed(text);
        if (!wave) {
          Error(value.place, "-w takes sine, square, triangle or sawtooth");
          return false;
        }
        sequence.wave = *wave;
        return true;
      }
      default:  // 'm'
        sequence.background = std::string(value.text);
        sequence.backgroundPlace = value.place;
        return true;
    }
  }

  // The .sbg format's own words, not our preset files' table: they agree today, but a shape
  // our files gain must not widen what an .sbg file may say.
  static std::optional<WaveShape> WaveNamed(std::string_view name) {
    if (name == "sine") return WaveShape::kSine;
    if (name == "square") return WaveShape::kSquare;
    if (name == "triangle") return WaveShape::kTriangle;
    if (name == "sawtooth") return WaveShape::kSawtooth;
    return std::nullopt;
  }

  // Tone-sets and blocks share one set of names, so a name can't be defined as both.
  bool Defined(const std::string& name) const {
    return toneSetIndex.count(name) != 0 || blocks.count(name) != 0;
  }
  // "off" may be called without a definition: it plays nothing.
  bool Callable(const std::string& name) const { return Defined(name) || name == "off"; }

  void ReadDefinition(const std::vector<Token>& tokens) {
    const Token& head = tokens[0];
    const size_t colon = head.text.find(':');
    const std::string name(head.text.substr(0, colon));
    const std::string_view stem = NumberedDefinitionStem(name);
    if (!stem.empty()) {
      Error(head.place,
            "user-defined " + std::string(stem) + "NN shapes ('" + name + "') are not supported");
      return;
    }
    if (!IsName(name)) {
      Error(head.place, Quote(name) +
                            " is no tone-set or block name (a letter, then letters, digits, "
                            "'_' or '-')");
      return;
    }
    if (openBlock) {
      Error(head.place, "a block holds only time lines; '" + name + "' is defined inside one");
      return;
    }
    if (Defined(name)) {
      Error(head.place, Quote(name) + " is defined twice");
      return;
    }
    std::vector<Token> toneTokens;
    // The first tone may be joined to the colon and still gets its own column for errors: in
    // "ts:200/10" at column 1 the colon has index 2, so the tone is at 1 + 2 + 1 = 4.
    const std::string_view rest = head.text.substr(colon + 1);
    if (!rest.empty()) {
      toneTokens.push_back(
          {rest, {head.place.line, head.place.column + static_cast<int>(colon) + 1}});
    }
    toneTokens.insert(toneTokens.end(), tokens.begin() + 1, tokens.end());
    if (toneTokens.size() == 1 && toneTokens[0].text == "{") {
      // Entered before any of its lines are read, so the name already counts as defined inside the
      // block; this is why ReadTimeLine tests separately for a block that calls itself.
      Block& block = blocks[name];
      block.place = head.place;
      openBlock = name;
      return;
    }
    if (toneTokens.empty()) {
      Error(head.place, "tone-set '" + name + "' has no tones (write '-' for silence)");
      return;
    }
    if (toneTokens.size() > kMaxTones) {
      Error(toneTokens[kMaxTones].place, "tone-set '" + name + "' has more than 16 tones");
      return;
    }
    ToneSet set;
    set.name = name;
    set.place = head.place;
    for (const Token& written : toneTokens) {
      const std::optional<Tone> tone = ReadTone(written);
      // One bad tone drops the whole set, and the name stays undefined; later time lines that use
      // it then report errors of their own.
      if (!tone) return;
      set.tones.push_back(*tone);
    }
    // The index is the position the set is about to take. Sets are only ever appended, so the
    // indexes held by time lines stay good.
    toneSetIndex[name] = sequence.toneSets.size();
    sequence.toneSets.push_back(std::move(set));
  }

  // Tries the marked forms first (wave word, other prefix, noise, mix, bell) and the bare number
  // last. Each form takes its own part off the front and leaves "/A" to Amplitude, which goes on
  // to check the values. "sine:200+8/20" becomes a binaural tone with carrier 200, beat 8 and
  // amplitude 20.
  std::optional<Tone> ReadTone(const Token& token) {
    Tone tone;
    tone.place = token.place;
    tone.wave = sequence.wave;
    std::string_view text = token.text;
    const std::string written(text);
    // Silence has no "/A", so it returns here as a default tone with just its place and wave set.
    if (text == "-") return tone;
    bool waveGiven = false;
    // Only a wave word is taken off here. Any other prefix stays for the second search, which also
    // finds a prefix behind a wave word, as in "sine:spin:300+4/50", and can refuse the pair.
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view prefix = text.substr(0, colon);
      if (const std::optional<WaveShape> wave = WaveNamed(prefix)) {
        tone.wave = *wave;
        waveGiven = true;
        text.remove_prefix(colon + 1);
      }
    }
    const size_t inner = text.find(':');
    if (inner != std::string_view::npos) {
      const std::string prefix(text.substr(0, inner));
      const std::string_view stem = NumberedDefinitionStem(prefix);
      if (!stem.empty()) {
        Error(token.place, "user-defined " + std::string(stem) + "NN shapes ('" + prefix +
                               "') are not supported");
        return std::nullopt;
      }
      if (prefix == "mixspin" || prefix == "mixpulse" || prefix == "mixbeat" || prefix == "mixam" ||
          prefix == "orbitbeat") {
        Error(token.place, prefix + " is not supported");
        return std::nullopt;
      }
      if (prefix == "spin" || prefix == "bspin" || prefix == "wspin") {
        if (waveGiven) return Bad(token, "a spin takes no wave shape");
        tone.kind = Tone::Kind::Spin;
        tone.colour = prefix == "spin"    ? NoiseColour::kPink
                      : prefix == "bspin" ? NoiseColour::kBrown
                                          : NoiseColour::kWhite;
        text.remove_prefix(inner + 1);
        const std::optional<double> width = TakeNumber(text);
        const char sign = text.empty() ? '\0' : text[0];
        if (!width || (sign != '+' && sign != '-'))
          return Bad(token, "a spin is written spin:W+F/A");
        text.remove_prefix(1);
        const std::optional<double> beat = TakeNumber(text);
        if (!beat) return Bad(token, "a spin is written spin:W+F/A");
        tone.widthMicroseconds = *width;
        // The sign written between width and rate ends up in the rate: "spin:300-4/50" gives width
        // 300 and beat -4.
        tone.beatHz = sign == '-' ? -*beat : *beat;
        return Amplitude(token, text, tone);
      }
      Error(token.place, Quote(written) + " is not a tone");
      return std::nullopt;
    }
    for (auto [name, colour] :
         {std::pair{"pink", NoiseColour::kPink}, std::pair{"white", NoiseColour::kWhite},
          std::pair{"brown", NoiseColour::kBrown}}) {
      const std::string_view word(name);
      // The slash is part of the match, so "pinkish/5" isn't noise, but it stays in the text
      // because Amplitude expects to find it.
      if (text.substr(0, word.size() + 1) == std::string(word) + "/") {
        if (waveGiven) return Bad(token, "noise takes no wave shape");
        tone.kind = Tone::Kind::Noise;
        tone.colour = colour;
        text.remove_prefix(word.size());
        return Amplitude(token, text, tone);
      }
    }
    if (text.substr(0, 4) == "mix/") {
      if (waveGiven) return Bad(token, "mix takes no wave shape");
      tone.kind = Tone::Kind::Mix;
      text.remove_prefix(3);
      return Amplitude(token, text, tone);
    }
    if (text.substr(0, 5) == "bell+") {
      if (waveGiven) return Bad(token, "a bell takes no wave shape");
      tone.kind = Tone::Kind::Bell;
      text.remove_prefix(5);
      const std::optional<double> carrier = TakeNumber(text);
      if (!carrier) return Bad(token, "a bell is written bell+F/A");
      tone.carrierHz = *carrier;
      return Amplitude(token, text, tone);
    }
    const std::optional<double> carrier = TakeNumber(text);
    if (!carrier) {
      Error(token.place, Quote(written) + " is not a tone");
      return std::nullopt;
    }
    tone.carrierHz = *carrier;
    // The character after the first number chooses the kind: "200+8/20" and "200-8/20" are
    // binaural, "200@8/20" is isochronic, and "200/20" is plain. Anything else falls to plain and
    // then fails in Amplitude for want of a slash.
    const char form = text.empty() ? '\0' : text[0];
    if (form == '+' || form == '-' || form == '@') {
      text.remove_prefix(1);
      const std::optional<double> beat = TakeNumber(text);
      if (!beat) {
        Error(token.place, Quote(written) + " is not a tone");
        return std::nullopt;
      }
      tone.kind = form == '@' ? Tone::Kind::Isochronic : Tone::Kind::Binaural;
      tone.beatHz = form == '-' ? -*beat : *beat;
    } else {
      tone.kind = Tone::Kind::Plain;
    }
    return Amplitude(token, text, tone);
  }

  std::optional<Tone> Bad(const Token& token, const std::string& message) {
    std::string text = "'";
    text.append(token.text).append("': ").append(message);
    Error(token.place, text);
    return std::nullopt;
  }

  // The "/A" that ends every tone, and the checks of its values.
  std::optional<Tone> Amplitude(const Token& token, std::string_view text, Tone tone) {
    if (text.empty() || text[0] != '/') {
      Error(token.place, Quote(token.text) + " is not a tone");
      return std::nullopt;
    }
    text.remove_prefix(1);
    const std::optional<double> amplitude = TakeNumber(text);
    if (!amplitude || !text.empty()) {
      Error(token.place, Quote(token.text) + " is not a tone");
      return std::nullopt;
    }
    // TakeNumber accepts no sign, so only the upper end needs a test.
    if (*amplitude > 100.0) return Bad(token, "the amplitude must be 0 to 100");
    tone.amplitude = *amplitude;
    return Checked(token, tone);
  }

  std::optional<Tone> Checked(const Token& token, const Tone& tone) {
    // Written as a negated range so that a value that isn't a number counts as outside too.
    const auto earOutside = [](double hz) { return !(hz >= 1.0 && hz <= 20000.0); };
    switch (tone.kind) {
      case Tone::Kind::Binaural:
        // The beat is split evenly about the carrier: 200+8 gives 204 and 196 Hz. With 2+4 the
        // carrier is in range but one ear would get 2 - 2 = 0 Hz, so the tone is refused.
        if (earOutside(tone.carrierHz + tone.beatHz / 2) ||
            earOutside(tone.carrierHz - tone.beatHz / 2)) {
          return Bad(token, "both ear frequencies must be within 1 Hz and 20 kHz");
        }
        break;
      case Tone::Kind::Isochronic:
        if (earOutside(tone.carrierHz))
          return Bad(token, "the carrier must be within 1 Hz and 20 kHz");
        if (tone.beatHz < 0.5 || tone.beatHz > 100.0) {
          return Bad(token, "an isochronic pulse must be 0.5 to 100 Hz");
        }
        break;
      case Tone::Kind::Plain:
      case Tone::Kind::Bell:
        if (earOutside(tone.carrierHz))
          return Bad(token, "the frequency must be within 1 Hz and 20 kHz");
        break;
      case Tone::Kind::Spin:
        if (tone.widthMicroseconds <= 0.0 || tone.widthMicroseconds > 10000.0) {
          return Bad(token, "a spin's width must be above 0 and at most 10000 microseconds");
        }
        // The rate may be negative, so its size is what is compared.
        if (std::fabs(tone.beatHz) > 100.0)
          return Bad(token, "a spin's rate must be at most 100 Hz");
        break;
      // Noise and mix carry only an amplitude, which has been checked by now.
      default:
        break;
    }
    return tone;
  }

  void ReadTimeLine(const std::vector<Token>& tokens) {
    RawTimeLine line;
    line.place = tokens[0].place;
    const std::optional<LineTime> time = ParseLineTime(tokens[0].text);
    if (!time) {
      Error(tokens[0].place,
            Quote(tokens[0].text) + " is no time (hh:mm, hh:mm:ss, NOW, +hh:mm, combined)");
      return;
    }
    line.time = *time;
    size_t next = 1;
    // Position decides what "->" means: straight after the time it is a pair of fade marks ('-'
    // in, '>' out), and after the name it is the slide mark.
    if (next < tokens.size() && tokens[next].text.size() == 2 && IsFadeIn(tokens[next].text[0]) &&
        IsFadeOut(tokens[next].text[1])) {
      line.fadeIn = tokens[next].text[0];
      line.fadeOut = tokens[next].text[1];
      ++next;
    }
    if (next == tokens.size()) {
      Error(tokens.back().place, "a time line names a tone-set or block after its time");
      return;
    }
    line.name = std::string(tokens[next].text);
    line.namePlace = tokens[next].place;
    ++next;
    if (next < tokens.size() && tokens[next].text == "->") {
      line.slide = true;
      ++next;
    }
    if (next < tokens.size()) {
      Error(tokens[next].place,
            "unexpected '" + std::string(tokens[next].text) + "' after the time line's tone-set");
      return;
    }
    if (!Callable(line.name)) {
      Error(line.namePlace, Quote(line.name) + " is not defined (before this line)");
      return;
    }
    const bool isBlock = blocks.count(line.name) != 0;
    if (isBlock && (line.fadeIn != '-' || line.fadeOut != '-' || line.slide)) {
      Error(line.namePlace, "a block call takes no fade or slide marks");
      return;
    }
    if (openBlock) {
      // Lines in a block count from the time of the call. PlaceLine uses nothing but their offset,
      // so a clock time or NOW would be lost.
      if (line.time.absolute) {
        Error(line.place, "a time in a block must be relative (+hh:mm)");
        return;
      }
      if (line.name == *openBlock) {
        Error(line.namePlace, "block '" + line.name + "' calls itself");
        return;
      }
      blocks[*openBlock].lines.push_back(line);
      return;
    }
    top.push_back(line);
  }

  static bool IsFadeIn(char c) { return c == '<' || c == '-' || c == '='; }
  static bool IsFadeOut(char c) { return c == '>' || c == '-' || c == '='; }

  void CloseBlock(const std::vector<Token>& tokens) {
    if (!openBlock) {
      Error(tokens[0].place, "'}' closes no block");
      return;
    }
    if (tokens.size() > 1) {
      Error(tokens[1].place, "nothing may follow a block's '}'");
      return;
    }
    blocks[*openBlock].complete = true;
    // From here time lines go to `top` again and definitions are allowed once more.
    openBlock.reset();
  }

  // Places every line on the timeline, calls expanded. An absolute time that is earlier than
  // the line before it belongs to the next day (a day's sequence passes midnight); a relative
  // one that is earlier is out of order.
  void Expand() {
    if (top.empty()) {
      errors.push_back(path + ": the file has no time lines");
      return;
    }
    // The base for relative lines at the top level. They count from the last absolute line, not
    // from the line just before: after 22:00, "+00:10" and "+00:20" fall at 22:10 and 22:20.
    int64_t lastAbsolute = 0;
    for (const RawTimeLine& line : top) {
      if (line.time.absolute) {
        lastAbsolute = line.time.now ? 0 : line.time.clock;
        const int64_t at = lastAbsolute + line.time.offset;
        if (!line.time.now && !placed.empty() && at <= previous) {
          // Adds the fewest whole days that put the line after the previous one. For 23:00 (82800)
          // and then 01:00 (3600), 79200 / 86400 + 1 = 1 day, which gives 90000. An equal time
          // moves on a full day. The days stay in the base, so relative lines that follow fall on
          // the same day. NOW isn't moved, and is left to the order check in PlaceLine.
          lastAbsolute += ((previous - at) / kDaySeconds + 1) * kDaySeconds;
        }
      }
      if (!PlaceLine(line, lastAbsolute + line.time.offset, 0)) return;
    }
    const int64_t first = sequence.timeLines.front().seconds;
    // Makes times count from the first line placed: 82800 and 90000 become 0 and 7200.
    for (TimeLine& line : sequence.timeLines) line.seconds -= first;
  }

  // Adds `line` at `at` seconds, or the lines of the block it calls; false after an error.
  bool PlaceLine(const RawTimeLine& line, int64_t at, int depth) {
    const auto block = blocks.find(line.name);
    if (block != blocks.end()) {
      if (depth == kMaxBlockDepth) {
        Error(line.place, "blocks are called within blocks more than " +
                              std::to_string(kMaxBlockDepth) + " deep");
        return false;
      }
      for (const RawTimeLine& inner : block->second.lines) {
        // Each inner time is added to the time of the call: a call at 3600 places "+00:10" at 4200
        // and "+00:20" at 4800. When the inner line is itself a call, its time becomes the base
        // for the next level.
        if (!PlaceLine(inner, at + inner.time.offset, depth + 1)) return false;
      }
      return true;
    }
    // `previous` starts at 0, so the test of `placed` is what lets a first line at 0 through.
    // Equal times fail, so placed times strictly increase. The line after a call is compared with
    // the last line the block placed, not with the call itself.
    if (!placed.empty() && at <= previous) {
      Error(line.place,
            "times out of order: " + Seconds(at) + " does not come after " + Seconds(previous));
      return false;
    }
    // Tested as each line is added, so the limit applies to the expanded count: nested calls can
    // multiply a few written lines into many.
    if (sequence.timeLines.size() == kMaxTimeLines) {
      Error(line.place,
            "the blocks expand to more than " + std::to_string(kMaxTimeLines) + " time lines");
      return false;
    }
    TimeLine placedLine;
    placedLine.seconds = at;
    placedLine.fadeIn = line.fadeIn;
    placedLine.fadeOut = line.fadeOut;
    placedLine.slide = line.slide;
    placedLine.toneSet = ToneSetFor(line.name);
    placedLine.place = line.place;
    sequence.timeLines.push_back(placedLine);
    placed.push_back(at);
    previous = at;
    return true;
  }

  // "off" plays nothing unless the file defines it.
  size_t ToneSetFor(const std::string& name) {
    // Runs after the whole text has been read, so a tone-set "off" defined below its first use is
    // still the one that plays.
    const auto found = toneSetIndex.find(name);
    if (found != toneSetIndex.end()) return found->second;
    ToneSet off;
    off.name = "off";
    off.tones.push_back(Tone{});
    // Entered in the index as well, so the silent set is made once however many lines call "off".
    toneSetIndex["off"] = sequence.toneSets.size();
    sequence.toneSets.push_back(off);
    return toneSetIndex["off"];
  }

  // A reference, so the caller's string must outlive the parser.
  const std::string& path;
  Sequence sequence;
  std::vector<std::string> errors;
  bool optionsAllowed = true;
  bool descriptionSeen = false;
  std::map<std::string, size_t> toneSetIndex;
  std::map<std::string, Block> blocks;
  // The block being read, if any. It decides where a time line is stored, and while it is set no
  // definition is accepted.
  std::optional<std::string> openBlock;
  std::vector<RawTimeLine> top;
  std::vector<int64_t> placed;
  // The time of the last line placed; it means something only once `placed` has an entry.
  int64_t previous = 0;
};

}  // namespace

// The parser lives for this one call, so the path it refers to and the text its tokens view stay
// valid throughout.
ParseResult ParseSequenceText(std::string_view text, const std::string& path) {
  return Parser(path).Parse(text);
}

}  // namespace pulsewell::sbg
