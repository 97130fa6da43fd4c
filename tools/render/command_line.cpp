/*
 * Turns the argument list into Options, or into an exit status when the program should stop at
 * once. CLI11 splits the arguments, but numbers and times arrive as plain strings and are read by
 * ParseDecimal and ParseTimeFrames, which accept only strict forms. Rules between options are
 * checked after the parse and thrown as CLI11 errors, so they share one catch block and one
 * message format with its own. The mode is filled in only once all checks have passed.
 */
#include "tools/render/command_line.h"

#include <CLI/CLI.hpp>
#include <limits>
#include <ostream>
#include <vector>

#include "base/terminal_text.h"
#include "tools/render/lower_case.h"

namespace pulsewell::render {

namespace {

bool IsSvgName(const std::string& name) {
  const std::string suffix = ".svg";
  // A bare ".svg" has no name before the suffix and is refused; "deep.SVG" passes, as case is
  // ignored.
  if (name.size() <= suffix.size()) return false;
  return LowerCase(name.substr(name.size() - suffix.size())) == suffix;
}

}  // namespace

std::optional<uint32_t> ParseDecimal(const std::string& text, uint32_t maximum) {
  // Decimal digits only: no sign, no space, no base prefix, no exponent.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  // Wider than the result, and tested against the maximum after each digit, so even a very long
  // string stops before it can overflow. Leading zeros are harmless: "007" is 7.
  uint64_t value = 0;
  for (const char digit : text) {
    value = value * 10 + static_cast<uint64_t>(digit - '0');
    if (value > maximum) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Reads SECONDS, M:SS or H:MM:SS, with an optional fraction, as a count of 44.1 kHz frames.
// "1:02:03.5" gives 3723 seconds, or 164184300 frames, plus 22050 for the half second: 164206350.
std::optional<int64_t> ParseTimeFrames(const std::string& text) {
  constexpr int64_t kRate = 44100;
  constexpr int64_t kMaxSeconds = 24 * 3600;
  // Fields split at ':'; every field but the first two digits, minutes and seconds below 60.
  std::vector<std::string> fields{""};
  for (const char c : text) {
    if (c == ':') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() > 3) return std::nullopt;
  std::string fraction;
  // Only the last field may carry a fraction; a dot in an earlier one fails the digit test below.
  // The part before the dot must be there too: "0.5" passes, ".5" does not.
  if (const size_t dot = fields.back().find('.'); dot != std::string::npos) {
    fraction = fields.back().substr(dot + 1);
    fields.back().resize(dot);
    // Nine digits at most keep the later product with twice the rate well inside 64 bits.
    if (fraction.empty() || fraction.size() > 9 ||
        fraction.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
  }
  int64_t seconds = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const bool leading = i == 0;
    // "1:05" passes and "1:5" does not.
    if (!leading && fields[i].size() != 2) return std::nullopt;
    // The first field may exceed 59 whatever its unit, so "90:00" is 5400 seconds. Its limit only
    // keeps the sums small; the true limit is checked on the final frame count.
    const std::optional<uint32_t> value = ParseDecimal(fields[i], leading ? kMaxSeconds : 59);
    if (!value) return std::nullopt;
    seconds = seconds * 60 + *value;
  }
  // The fraction in frames, rounded half up, in integers: "0.1" is 4410 frames exactly.
  int64_t numerator = 0;
  int64_t denominator = 1;
  for (const char digit : fraction) {
    numerator = numerator * 10 + (digit - '0');
    denominator *= 10;
  }
  // Adding half the divisor before dividing rounds to the nearest frame: "0.00002" is 0.882 of a
  // frame and becomes 1, while "0.00001" is 0.441 and becomes 0.
  const int64_t frames =
      seconds * kRate + (numerator * kRate * 2 + denominator) / (denominator * 2);
  // Checked with the fraction included: "24:00:00" is accepted, "24:00:00.5" is not.
  if (frames > kMaxSeconds * kRate) return std::nullopt;
  return frames;
}

// An empty result means go on with options; a value is the status to exit with, 0 after help or
// version and kExitUsage after an error. On an error options may be partly filled, so it should
// not be used then.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Renders a Pulsewell preset to a sound file (WAV, FLAC or Ogg Vorbis), lists the "
      "presets, describes or plots a preset's timeline.",
      "pulsewell-render"};
  app.footer(
      "PRESET is an index, a preset name or a unique prefix of one, in any case, or the path\n"
      "of a preset file (a TOML file: name, description, duration, [[segment]] ramps of\n"
      "carrier, beat, tone and noise, [[cue]] samples). The preset files in\n"
      "${XDG_CONFIG_HOME:-~/.config}/pulsewell/presets/ follow the nine built-ins, from\n"
      "index 9 on, in the player's list as here.\n"
      "Examples:\n"
      "  pulsewell-render --list\n"
      "  pulsewell-render --export light -o my-light.toml\n"
      "  pulsewell-render --check my-light.toml\n"
      "  pulsewell-render ./my-light.toml -o my-light.flac\n"
      "  pulsewell-render light -o light.flac --seed 7\n"
      "  pulsewell-render 6 --plot deep.svg\n"
      "  pulsewell-render deep --start 20:00 --length 30 -o part.wav\n"
      "  pulsewell-render 'power sleep (10' -o - | aplay");

  app.set_version_flag("--version", "pulsewell-render " PULSEWELL_VERSION,
                       "Show the program's version and exit");

  // Every message is one line that names the program.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return TerminalLines(std::string("pulsewell-render: ") + error.what() + " (see --help)") + "\n";
  });

  // CLI11 writes into these through references during parse. The values stay text so that the
  // checks below can quote them as typed.
  bool list = false;
  std::string info;
  std::string seed;
  std::string volume;
  std::string exported;
  std::string start;
  std::string length;
  app.add_flag("--list", list,
               "List the presets: index, name, duration, cues; a user preset with its file");
  // The option pointers are kept because count() tells an option that was given from one left at
  // its default, even when its value is empty.
  auto* infoOption =
      app.add_option("--info", info, "Describe a preset's timeline: segments and cues")
          ->type_name("PRESET");
  // Takes one or more names after the flag, so the files to check do not land in PRESET.
  auto* checkOption =
      app.add_option("--check", options.check,
                     "Check preset files: a summary line for each good one, the errors of "
                     "each bad one; exit 0 when all are good, 2 otherwise")
          ->type_name("FILE...")
          ->expected(1, -1);
  auto* exportOption =
      app.add_option("--export", exported,
                     "Write a preset, a built-in too, as a preset file (to -o FILE, '-' for "
                     "standard output; default: named after the preset, in the current "
                     "directory)")
          ->type_name("PRESET");
  auto* presetArg =
      app.add_option("PRESET", options.preset, "The preset to render or plot")->type_name("");
  auto* outputOption =
      app.add_option("-o,--output", options.output,
                     "Output file; .wav (16-bit), .flac, .ogg, .mp3 or .opus; '-' writes WAV to "
                     "standard "
                     "output (default: named after the preset, in the current directory)")
          ->type_name("FILE");
  auto* seedOption = app.add_option("--seed", seed, "Seed of the noise (default: drawn and shown)")
                         ->type_name("N");
  auto* volumeOption =
      app.add_option("--volume", volume,
                     "Master volume in percent, 0 to 100, as the player applies it (default 50)")
          ->type_name("PCT");
  std::string flacLevel;
  auto* flacLevelOption =
      app.add_option("--flac-level", flacLevel,
                     "FLAC compression level, 0 (fastest) to 8 (smallest) (default 5)")
          ->type_name("N");
  auto* startOption = app.add_option("--start", start,
                                     "Render from this time of the session on (SECONDS, M:SS "
                                     "or H:MM:SS, with a fraction if need be; default 0)")
                          ->type_name("TIME");
  auto* lengthOption = app.add_option("--length", length,
                                      "Render this much of the session (a TIME as for "
                                      "--start; default: to the end)")
                           ->type_name("TIME");
  auto* quietFlag = app.add_flag("-q,--quiet", options.quiet, "Show no progress bar");
  auto* plotOption = app.add_option("--plot", options.plot,
                                    "Write a picture of the timeline (SVG) instead of "
                                    "rendering; with -o, render as well")
                         ->type_name("FILE.svg");

  try {
    app.parse(argc, argv);
    // Checked here rather than declared on the options, which would crowd the help.
    const char* mode = nullptr;
    // The first mode found is remembered and a second one is an error: "--list --info light"
    // reports --list against --info.
    for (const auto& [given, name] :
         {std::pair{list, "--list"}, std::pair{infoOption->count() > 0, "--info"},
          std::pair{checkOption->count() > 0, "--check"},
          std::pair{exportOption->count() > 0, "--export"}}) {
      if (!given) continue;
      if (mode != nullptr) throw CLI::ExcludesError(mode, name);
      mode = name;
    }
    // --plot is not a mode, so it needs a PRESET just as a render does.
    if (mode == nullptr && presetArg->count() == 0) {
      throw CLI::RequiredError("PRESET (or --list, --info PRESET, --check FILE, --export PRESET)");
    }
    // A mode refuses everything that belongs to rendering, the positional PRESET included: "--list
    // light" is an error.
    for (CLI::Option* renderOnly :
         {presetArg, outputOption, seedOption, volumeOption, flacLevelOption, startOption,
          lengthOption, quietFlag, plotOption}) {
      // An export writes to -o as a render does.
      if (renderOnly == outputOption && exportOption->count() > 0) continue;
      if (mode != nullptr && renderOnly->count() > 0) {
        throw CLI::ExcludesError(mode, renderOnly->get_name());
      }
    }
    // An empty name would silently mean the default one.
    if (outputOption->count() > 0 && options.output.empty()) {
      throw CLI::ValidationError("--output", "an empty name names no file");
    }
    if (plotOption->count() > 0 && options.plot.empty()) {
      throw CLI::ValidationError("--plot", "an empty name names no file");
    }
    if (plotOption->count() > 0 && !IsSvgName(options.plot)) {
      throw CLI::ValidationError("--plot", "'" + options.plot + "' does not end in .svg");
    }
    // Without the option, volumePercent keeps the value it came in with; the same holds for the
    // level, seed, start and length below.
    if (volumeOption->count() > 0) {
      const std::optional<uint32_t> percent = ParseDecimal(volume, 100);
      if (!percent) {
        throw CLI::ValidationError("--volume",
                                   "expects an integer from 0 to 100, not '" + volume + "'");
      }
      options.volumePercent = static_cast<int32_t>(*percent);
    }
    if (flacLevelOption->count() > 0) {
      options.flacLevel = ParseDecimal(flacLevel, 8);
      if (!options.flacLevel) {
        throw CLI::ValidationError("--flac-level",
                                   "expects an integer from 0 to 8, not '" + flacLevel + "'");
      }
    }
    // Read by hand as well: CLI11 would take "010" as octal, "0x10" as hex and "" as 0.
    if (seedOption->count() > 0) {
      options.seed = ParseDecimal(seed, std::numeric_limits<uint32_t>::max());
      if (!options.seed) {
        throw CLI::ValidationError("--seed",
                                   "expects an integer from 0 to 4294967295, not '" + seed + "'");
      }
    }
    if (startOption->count() > 0) {
      const std::optional<int64_t> frames = ParseTimeFrames(start);
      if (!frames) {
        throw CLI::ValidationError(
            "--start", "expects a time such as 90, 1:30 or 1:02:03.5, not '" + start + "'");
      }
      options.startFrame = *frames;
    }
    if (lengthOption->count() > 0) {
      options.lengthFrames = ParseTimeFrames(length);
      if (!options.lengthFrames) {
        throw CLI::ValidationError(
            "--length", "expects a time such as 90, 1:30 or 1:02:03.5, not '" + length + "'");
      }
      // Tested in frames, so a length that rounds down to none, such as "0.00001", is refused
      // along with "0". A start of 0 is fine.
      if (*options.lengthFrames == 0) {
        throw CLI::ValidationError("--length", "a part of no length renders nothing");
      }
    }
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too; exit prints those to out and returns 0. Real
    // errors go to err, and their various codes are folded into one.
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : kExitUsage;
  }

  // At most one branch can apply, since two modes were refused above. With none given, the mode
  // stays as it came in.
  if (list) {
    options.mode = Options::Mode::List;
  } else if (infoOption->count() > 0) {
    options.mode = Options::Mode::Info;
    // The name given to --info or --export goes where PRESET would, so later code finds the preset
    // in one place.
    options.preset = info;
  } else if (checkOption->count() > 0) {
    options.mode = Options::Mode::Check;
  } else if (exportOption->count() > 0) {
    options.mode = Options::Mode::Export;
    options.preset = exported;
  }
  // --plot alone draws without rendering; with -o it does both. The other modes refuse --plot, so
  // this comes out true for them as well, and the mode has to be looked at first.
  options.render = options.plot.empty() || outputOption->count() > 0;
  return {};
}

}  // namespace pulsewell::render
