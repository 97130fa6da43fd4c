#include "tools/render/command_line.h"

#include <CLI/CLI.hpp>
#include <limits>
#include <ostream>

#include "base/terminal_text.h"
#include "tools/render/lower_case.h"

namespace pulsewell::render {

namespace {

bool IsSvgName(const std::string& name) {
  const std::string suffix = ".svg";
  if (name.size() <= suffix.size()) return false;
  return LowerCase(name.substr(name.size() - suffix.size())) == suffix;
}

}  // namespace

std::optional<uint32_t> ParseDecimal(const std::string& text, uint32_t maximum) {
  // Decimal digits only: no sign, no space, no base prefix, no exponent.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char digit : text) {
    value = value * 10 + static_cast<uint64_t>(digit - '0');
    if (value > maximum) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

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
      "  pulsewell-render 'power sleep (10' -o - | aplay");

  app.set_version_flag("--version", "pulsewell-render " PULSEWELL_VERSION,
                       "Show the program's version and exit");

  // Every message is one line that names the program.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return TerminalLines(std::string("pulsewell-render: ") + error.what() + " (see --help)") + "\n";
  });

  bool list = false;
  std::string info;
  std::string seed;
  std::string volume;
  std::string exported;
  app.add_flag("--list", list,
               "List the presets: index, name, duration, cues; a user preset with its file");
  auto* infoOption =
      app.add_option("--info", info, "Describe a preset's timeline: segments and cues")
          ->type_name("PRESET");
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
  auto* quietFlag = app.add_flag("-q,--quiet", options.quiet, "Show no progress bar");
  auto* plotOption = app.add_option("--plot", options.plot,
                                    "Write a picture of the timeline (SVG) instead of "
                                    "rendering; with -o, render as well")
                         ->type_name("FILE.svg");

  try {
    app.parse(argc, argv);
    // Checked here rather than declared on the options, which would crowd the help.
    const char* mode = nullptr;
    for (const auto& [given, name] :
         {std::pair{list, "--list"}, std::pair{infoOption->count() > 0, "--info"},
          std::pair{checkOption->count() > 0, "--check"},
          std::pair{exportOption->count() > 0, "--export"}}) {
      if (!given) continue;
      if (mode != nullptr) throw CLI::ExcludesError(mode, name);
      mode = name;
    }
    if (mode == nullptr && presetArg->count() == 0) {
      throw CLI::RequiredError("PRESET (or --list, --info PRESET, --check FILE, --export PRESET)");
    }
    for (CLI::Option* renderOnly : {presetArg, outputOption, seedOption, volumeOption,
                                    flacLevelOption, quietFlag, plotOption}) {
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
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? 0 : kExitUsage;
  }

  if (list) {
    options.mode = Options::Mode::List;
  } else if (infoOption->count() > 0) {
    options.mode = Options::Mode::Info;
    options.preset = info;
  } else if (checkOption->count() > 0) {
    options.mode = Options::Mode::Check;
  } else if (exportOption->count() > 0) {
    options.mode = Options::Mode::Export;
    options.preset = exported;
  }
  options.render = options.plot.empty() || outputOption->count() > 0;
  return {};
}

}  // namespace pulsewell::render
