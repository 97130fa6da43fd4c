// The renderer's pieces that need no sound: preset lookup, output naming, the command line,
// the listing and timeline text, the SVG writer, the progress line and the interrupt cleanup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "presets/preset_catalogue.h"
#include "tests/support/temporary_directory.h"
#include "tools/render/command_line.h"
#include "tools/render/interrupt_cleanup.h"
#include "tools/render/name_suggestion.h"
#include "tools/render/output_name.h"
#include "tools/render/preset_lookup.h"
#include "tools/render/preset_text.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_presets.h"
#include "tools/render/svg_writer.h"
#include "tools/render/timeline_plot.h"

namespace pulsewell::render {
namespace {

// A typed name may be an index, a full name or a prefix that fits one preset, with case ignored.
// "power sleep (3" has to run into the duration, because "power sleep (" still fits both the 10
// and the 30 minute preset.
TEST(PresetLookup, FindsByIndexNameAndUniquePrefixInAnyCase) {
  const struct {
    const char* typed;
    int index;
  } cases[] = {
      {"0", 0},
      {"8", 8},
      {"Light Meditation (15m)", 5},
      {"light meditation (15M)", 5},
      {"light", 5},
      {"LIGHT", 5},
      {"deep", 6},
      {"gentle f", 2},
      {"power sleep (3", 8},
      {"Power Sleep (10m)", 7},
      {"enhanced", 4},
  };
  for (const auto& c : cases) {
    const PresetLookup found = FindPreset(c.typed);
    // The typed text is streamed into each failure, since one loop covers all the cases and the
    // line alone wouldn't tell which one failed.
    EXPECT_EQ(found.index, c.index) << c.typed;
    EXPECT_EQ(found.error, "") << c.typed;
  }
}

TEST(PresetLookup, UnknownAndAmbiguousNamesListTheNinePresets) {
  // Index 9 is one past the last built-in. " light" shows that a leading space isn't trimmed,
  // "lightx" that the typed text may not run beyond the name, and "power" and "intense" that a
  // prefix shared by two presets is refused rather than settled by order.
  for (const char* typed : {"9", "-1", "10", "relax", "", " light", "lightx", "power", "intense"}) {
    const PresetLookup found = FindPreset(typed);
    EXPECT_EQ(found.index, -1) << typed;
    // Unknown and ambiguous input alike must list the full set of names, so the user can pick one
    // from the message.
    for (const char* name : kPresetDisplayNames) {
      EXPECT_NE(found.error.find(name), std::string::npos) << typed << " lacks " << name;
    }
  }
  EXPECT_NE(FindPreset("relax").error.find("unknown preset 'relax'"), std::string::npos);
  // The message repeats the name with the capitals the user typed, although the match ignores
  // case, and then gives just the presets that fit.
  const std::string ambiguous = FindPreset("Power").error;
  EXPECT_NE(ambiguous.find("'Power' matches more than one preset (Power Sleep (10m), "
                           "Power Sleep (30m))"),
            std::string::npos)
      << ambiguous;
}

TEST(OutputName, DefaultNamesFollowThePresetNames) {
  // Entry i belongs to preset i, so the order must follow the catalogue. If kPresetCount grows,
  // the missing entries become null pointers, which must not be compared with a string: extend
  // this list together with the catalogue.
  const char* expected[kPresetCount] = {
      "accelerated-learning-30m.wav", "intense-learning-45m.wav",    "gentle-focus-15m.wav",
      "intense-focus-30m.wav",        "enhanced-creativity-15m.wav", "light-meditation-15m.wav",
      "deep-meditation-30m.wav",      "power-sleep-10m.wav",         "power-sleep-30m.wav"};
  for (int i = 0; i < kPresetCount; ++i) EXPECT_EQ(DefaultOutputName(i), expected[i]);
  // Letters are lowered, a run of other characters becomes one hyphen, and hyphens at either end
  // are dropped. That is also how "(30m)" turns into "-30m" above.
  EXPECT_EQ(FileStem("  --A  b!!"), "a-b");
  // Never a hidden file: a name with no ASCII letter or digit still gives a stem.
  for (const char* name : {"\u65e5\u672c\u8a9e", "!!!", "\u00e9\u00e9"}) {
    EXPECT_EQ(FileStem(name), "preset") << name;
  }
}

// Only the last extension of the last path component counts, in any case: "dir.wav/name" and
// "a.wav.tmp" have no known format, nor has a bare "wav" without its dot. Standard output, "-",
// has no extension to go by and takes WAV.
TEST(OutputName, FormatFollowsTheExtension) {
  const struct {
    const char* path;
    std::optional<OutputFormat> format;
  } cases[] = {
      {"a.wav", OutputFormat::Wav},   {"dir/a.WAV", OutputFormat::Wav},
      {"a.flac", OutputFormat::Flac}, {"a.ogg", OutputFormat::Ogg},
      {"-", OutputFormat::Wav},       {"a.mp3", OutputFormat::Mp3},
      {"a.Opus", OutputFormat::Opus}, {"wav", std::nullopt},
      {"dir.wav/name", std::nullopt}, {"a.wav.tmp", std::nullopt},
      {"/dev/null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatForPath(c.path), c.format) << c.path;
  // A device or pipe without a known extension takes WAV; with one, the extension decides.
  EXPECT_EQ(FormatForPath("/dev/null", true), OutputFormat::Wav);
  // The flag is only a fallback: this path is marked as a device or pipe too, yet still gives
  // FLAC.
  EXPECT_EQ(FormatForPath("/tmp/fifo.flac", true), OutputFormat::Flac);
}

// What one run of the parser leaves behind, with both text streams captured so that tests can
// check messages without touching the real output.
struct Parsed {
  // Empty when the program should go on with the options; otherwise the status to exit with, which
  // is 0 for help. Tests look at this before they rely on the options.
  std::optional<int> exit;
  Options options;
  std::string out;
  std::string err;
};

// Takes the list by value because the program name has to go in front as argv[0]; callers pass
// only what a user would type after it.
Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "pulsewell-render");
  Parsed parsed;
  std::ostringstream out;
  std::ostringstream err;
  parsed.exit = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(),
                                 parsed.options, out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(CommandLine, ReadsEachMode) {
  const Parsed render = Parse({"light", "-o", "x.flac", "--seed", "7", "--volume", "35", "-q"});
  // An empty exit is the success case here, so this stops the test if parsing ended with a status.
  ASSERT_FALSE(render.exit);
  EXPECT_EQ(render.options.mode, Options::Mode::Render);
  EXPECT_EQ(render.options.preset, "light");
  EXPECT_EQ(render.options.output, "x.flac");
  EXPECT_EQ(render.options.seed, 7u);
  EXPECT_EQ(render.options.volumePercent, 35);
  EXPECT_TRUE(render.options.quiet);
  EXPECT_TRUE(render.options.render);

  // Seeds are decimal however they are written; the highest one is 2^32 - 1.
  for (const auto& [typed, seed] : {std::pair{"010", 10u}, std::pair{"4294967295", 4294967295u}}) {
    const Parsed seeded = Parse({"light", "--seed", typed});
    ASSERT_FALSE(seeded.exit) << typed;
    EXPECT_EQ(seeded.options.seed, seed) << typed;
  }

  const Parsed defaults = Parse({"3"});
  ASSERT_FALSE(defaults.exit);
  EXPECT_EQ(defaults.options.volumePercent, 50);
  // The seed stays unset instead of becoming 0, so a run without --seed can be told from one with
  // --seed 0.
  EXPECT_FALSE(defaults.options.seed);
  EXPECT_EQ(defaults.options.output, "");

  const Parsed plotOnly = Parse({"3", "--plot", "p.svg"});
  ASSERT_FALSE(plotOnly.exit);
  // Asking for a plot alone turns the sound render off. Naming an output as well turns it on
  // again, even when that output is "-".
  EXPECT_FALSE(plotOnly.options.render);
  const Parsed plotAndRender = Parse({"3", "--plot", "p.svg", "-o", "-"});
  EXPECT_TRUE(plotAndRender.options.render);

  EXPECT_EQ(Parse({"--list"}).options.mode, Options::Mode::List);
  const Parsed info = Parse({"--info", "deep"});
  EXPECT_EQ(info.options.mode, Options::Mode::Info);
  EXPECT_EQ(info.options.preset, "deep");
}

// Times become frames at 44100 per second, so 0.25 s adds 11025. A bare number of seconds may pass
// 59, but after a colon "60" is refused, and with hours the minutes need two digits. The limit of
// 24 hours is itself allowed; that is 3,810,240,000 frames, too many for a 32-bit int, hence the
// int64_t in that row.
TEST(CommandLine, TimesAreReadToTheNearestFrame) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"90", 90 * 44100},
      {"1:30", 90 * 44100},
      {"01:30", 90 * 44100},
      {"0:01:30.25", 90 * 44100 + 11025},
      {"0.1", 4410},
      {"0.00001", 0},    // 0.441 frames
      {"0.0000114", 1},  // 0.503 frames
      {"24:00:00", int64_t{24} * 3600 * 44100},
      {"24:00:00.1", std::nullopt},
      {"90000", std::nullopt},  // past 24 h
      {"1:2:03", std::nullopt},
      {"1:60", std::nullopt},
      {"1:30:", std::nullopt},
      {":30", std::nullopt},
      {"1.", std::nullopt},
      {".5", std::nullopt},
      {"1.0000000001", std::nullopt},  // more than nine places
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {"nan", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [typed, frames] : cases) EXPECT_EQ(ParseTimeFrames(typed), frames) << typed;
  const Parsed part = Parse({"light", "--start", "1:00", "--length", "2.5"});
  ASSERT_FALSE(part.exit);
  EXPECT_EQ(part.options.startFrame, 60 * 44100);
  // 2.5 s times 44100 frames.
  EXPECT_EQ(part.options.lengthFrames, 110250);
}

// Each row breaks one rule. Seeds must be plain decimal digits up to 2^32 - 1, so signs, spaces,
// hex and exponents fail. "0" is a valid time, yet a length of zero is refused. --info needs
// exactly one preset, and --list takes neither a preset nor options that belong to a render.
TEST(CommandLine, UsageErrorsExitWithTwoAndHelpWithZero) {
  const std::vector<std::vector<const char*>> errors = {
      {},
      {"light", "--volume", "101"},
      {"light", "--volume", "-5"},
      {"light", "--volume", "5.5"},
      {"light", "--seed", "-1"},
      {"light", "--seed", ""},
      {"light", "--seed", "0x10"},
      {"light", "--seed", " 5"},
      {"light", "--seed", "1e3"},
      {"light", "--seed", "4294967296"},
      {"light", "--bogus"},
      {"--list", "light"},
      {"--info", "light", "deep"},
      {"--info"},
      {"--list", "-o", "x.wav"},
      {"light", "extra"},
      {"light", "--start", "x"},
      {"light", "--length", "0"},
      {"--list", "--start", "5"},
  };
  for (const auto& arguments : errors) {
    const Parsed parsed = Parse(arguments);
    // ASSERT rather than EXPECT, because the next line dereferences the status. The first row has
    // no arguments, so back() may not be called on it.
    ASSERT_TRUE(parsed.exit) << (arguments.empty() ? "(none)" : arguments.back());
    EXPECT_EQ(*parsed.exit, kExitUsage);
    EXPECT_NE(parsed.err, "");
  }
  const Parsed help = Parse({"--help"});
  ASSERT_TRUE(help.exit);
  EXPECT_EQ(*help.exit, 0);
  // Help that was asked for goes to the output stream, whereas the usage errors above must put
  // their text on the error stream.
  EXPECT_NE(help.out.find("--volume"), std::string::npos);
}

TEST(PresetText, ListingHasOneLinePerPreset) {
  const std::string list = PresetListText();
  std::istringstream lines(list);
  std::string line;
  int index = 0;
  while (std::getline(lines, line)) {
    // rfind with position 0 tests whether the line starts with the text. The index is one column
    // wide here because only the built-ins are listed; a preset folder that brings the list to two
    // digits makes the numbers right-aligned.
    EXPECT_EQ(line.rfind(std::to_string(index) + "  " + kPresetDisplayNames[index], 0), 0u) << line;
    ++index;
  }
  EXPECT_EQ(index, kPresetCount);
  EXPECT_NE(list.find("1  Intense Learning (45m)       45:00  0 cues\n"), std::string::npos);
  // The count picks the noun: "1 cue", but "0 cues" and "2 cues".
  EXPECT_NE(list.find("5  Light Meditation (15m)       15:00  1 cue\n"), std::string::npos);
  EXPECT_NE(list.find("6  Deep Meditation (30m)        30:00  2 cues\n"), std::string::npos);
}

TEST(PresetText, InfoShowsSegmentsCuesAndWhatIsNeverPlayed) {
  const std::string deep = PresetInfoText(6);
  EXPECT_NE(deep.find("Deep Meditation (30m), 30:00, 7 segments, 2 cues"), std::string::npos);
  EXPECT_NE(deep.find("3.07 Hz (the Dan Tien"), std::string::npos) << "description";
  EXPECT_NE(deep.find("10:00 - 20:00    100 -> 50     3.07"), std::string::npos) << deep;
  EXPECT_NE(deep.find("0:10  chant.wav           plays 2 times"), std::string::npos) << deep;
  EXPECT_NE(deep.find("26:40  chant.wav           plays 4 times"), std::string::npos) << deep;

  const std::string intense = PresetInfoText(1);
  // The preset lasts 45:00, so a segment that starts at 45:00 is still listed but can't be heard.
  EXPECT_NE(intense.find("45:00 - 46:00"), std::string::npos);
  EXPECT_NE(intense.find("never played"), std::string::npos);
  // The first and last match coincide, so the note appears exactly once.
  EXPECT_EQ(intense.find("never played"), intense.rfind("never played")) << "only segment 23";
  EXPECT_NE(PresetInfoText(5).find("repeats to the end"), std::string::npos);
  EXPECT_NE(PresetInfoText(0).find("no cues"), std::string::npos);
}

// A palette file as --info and --plot describe it: every voice and colour, the fades, and a
// line in the legend for each.
TEST(PresetText, InfoAndPlotShowEveryVoiceAndColour) {
  test::TemporaryDirectory folder;
  const std::filesystem::path path = folder.Path() / "palette.toml";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before UsePresetFile opens the file.
  std::ofstream(path) << "name = \"Palette\"\nfade_in = 30\n"
                         "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 10\nkind = "
                         "\"isochronic\"\npink = [0, 0.2]\n"
                         "[[segment.voice]]\nkind = \"tone\"\nwave = \"triangle\"\n"
                         "carrier = [100, 150]\nlevel = 0.2\n"
                         "[[segment]]\nseconds = 60\ncarrier = 250\nbeat = 4\nwhite = 0.1\n";
  std::vector<std::string> errors;
  // The message reads errors[0] only on failure, which relies on a failed load reporting at least
  // one error.
  ASSERT_TRUE(UsePresetFile(path.string(), errors)) << errors[0];
  // The loaded file comes right after the built-ins, so its index is kPresetCount.
  const std::string info = PresetInfoText(kPresetCount);
  EXPECT_NE(info.find("fade in 0:30, fade out 0:00"), std::string::npos) << info;
  // The file gives this segment's own voice no wave, and sine is shown. The second segment gives
  // no kind either, and is described as binaural.
  EXPECT_NE(info.find("own voice isochronic sine, pink 0 -> 0.2"), std::string::npos) << info;
  EXPECT_NE(info.find("voice 1  tone triangle, carrier 100 -> 150 Hz, level 0.2"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("own voice binaural sine, white 0.1"), std::string::npos) << info;

  const std::string svg = TimelinePlotSvg(kPresetCount);
  // The further voice lives in the first segment only; a tone has no beat line.
  for (const char* series : {"voice1-carrier", "voice1-level", "pink", "white"}) {
    EXPECT_NE(svg.find("data-series=\"" + std::string(series) + "\""), std::string::npos) << series;
  }
  EXPECT_EQ(svg.find("data-series=\"voice1-beat\""), std::string::npos);
  // The legend names brown noise although this file sets only pink and white.
  for (const char* label : {">voice 1<", ">pink noise<", ">white noise<", ">brown noise<"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
  // The shelf outlives the test, so an empty one is put back for the tests that follow. This has
  // to come after the last call that reads the file's preset.
  SetRenderShelf(PresetShelf());
}

// Bells, spins and a cue mix as --info and --plot describe them: a bell has no beat line, a
// spin no carrier line but a width panel, and the mix a line of its own.
TEST(PresetText, InfoAndPlotShowBellsSpinsAndTheCueMix) {
  test::TemporaryDirectory folder;
  const std::filesystem::path path = folder.Path() / "kinds.toml";
  std::ofstream(path) << "name = \"Kinds\"\n"
                         "[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 10\nmix = [1, 0.5]\n"
                         "[[segment.voice]]\nkind = \"bell\"\ncarrier = 880\nlevel = 0.3\n"
                         "[[segment.voice]]\nkind = \"spin\"\nwidth = [500, 900]\nbeat = -1\n"
                         "colour = \"white\"\nlevel = 0.2\n";
  std::vector<std::string> errors;
  ASSERT_TRUE(UsePresetFile(path.string(), errors)) << errors[0];
  const std::string info = PresetInfoText(kPresetCount);
  // A value given as a pair is printed as "from -> to" and a single one as it stands. The spin's
  // width is in microseconds, and its negative beat keeps the sign.
  for (const char* line :
       {"own voice binaural sine, cue mix 1 -> 0.5", "voice 1  bell, carrier 880 Hz, level 0.3",
        "voice 2  spin white noise, width 500 -> 900 us, beat -1 Hz, level 0.2"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  }
  const std::string svg = TimelinePlotSvg(kPresetCount);
  for (const char* series : {"voice1-carrier", "voice1-level", "voice2-beat", "voice2-level",
                             "voice2-width", "cue-mix"}) {
    EXPECT_NE(svg.find("data-series=\"" + std::string(series) + "\""), std::string::npos) << series;
  }
  for (const char* series : {"voice1-beat", "voice2-carrier", "voice1-width"}) {
    EXPECT_EQ(svg.find("data-series=\"" + std::string(series) + "\""), std::string::npos) << series;
  }
  EXPECT_NE(svg.find("Spin width"), std::string::npos);
  SetRenderShelf(PresetShelf());
}

TEST(SvgWriter, EscapesTextAndNestsElements) {
  SvgWriter svg(10, 20);
  svg.Open("g", {{"data-x", "a\"<b>&"}});
  svg.Text("5 < 6 & 7 > 2", {{"x", SvgWriter::Number(1.005)}});
  // Nothing here closes the group opened above: Finish must close it before the root element, as
  // the last check shows.
  const std::string document = svg.Finish();
  EXPECT_NE(document.find("data-x=\"a&quot;&lt;b&gt;&amp;\""), std::string::npos) << document;
  EXPECT_NE(document.find(">5 &lt; 6 &amp; 7 &gt; 2</text>"), std::string::npos);
  EXPECT_NE(document.find("</g>\n</svg>\n"), std::string::npos);
  // Numbers are rounded to two decimals and lose trailing zeros: 2.499 becomes 2.50 and then 2.5.
  // A small negative that rounds to zero must also lose its minus sign.
  for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
           {12.5, "12.5"}, {3, "3"}, {-0.001, "0"}, {-0.25, "-0.25"}, {2.499, "2.5"}}) {
    EXPECT_EQ(SvgWriter::Number(value), text);
  }
}

TEST(ProgressLine, ShowsPercentTimesSpeedAndTimeLeft) {
  // 450 s of sound made in 0.5 s is 900 times real time. The remaining 1350 s then need 1.5 s,
  // shown as 0:02. A quarter of the 28 cells is 7.
  EXPECT_EQ(ProgressLine(450, 1800, 0.5),
            "[#######.....................]  25%  7:30 / 30:00  900x real time  0:02 left");
  // With no time elapsed there is no speed to work out, so speed and time left are omitted.
  EXPECT_EQ(ProgressLine(0, 900, 0), "[............................]   0%  0:00 / 15:00");
  EXPECT_EQ(ProgressLine(2700, 2700, 3),
            "[############################] 100%  45:00 / 45:00  900x real time  0:00 left");
}

TEST(ProgressLine, FitsEveryTerminalWidthDroppingTheLeastUsefulFirst) {
  struct Case {
    int columns;
    const char* line;
  };
  // The full line has 76 characters. At 60 columns, dropping the time left still leaves 65, so the
  // speed goes too, giving 49, which just fits 50 columns. At 40 the bar shrinks to 18 cells for a
  // line of 39, at 25 the bar goes, and at 10 the total length.
  const Case cases[] = {
      {80, "[#######.....................]  25%  7:30 / 30:00  900x real time  0:02 left"},
      {60, "[#######.....................]  25%  7:30 / 30:00"},
      {50, "[#######.....................]  25%  7:30 / 30:00"},
      {40, "[####..............]  25%  7:30 / 30:00"},
      {25, "25%  7:30 / 30:00"},
      {10, "25%  7:30"},
      {0, ""},
  };
  for (const Case& c : cases) {
    const std::string line = ProgressLine(450, 1800, 0.5, c.columns);
    // The limit is at least 1, so that the empty line for zero columns passes a strict comparison.
    EXPECT_LT(static_cast<int>(line.size()), std::max(c.columns, 1)) << c.columns << ": " << line;
    EXPECT_EQ(line, c.line) << c.columns;
  }
  // Whatever the width, the line never fills the last column.
  for (int columns = 1; columns <= 120; ++columns) {
    // Start, middle and end: zero done after 0.5 s means a speed of zero, and 100% is the widest
    // percentage.
    for (const double done : {0.0, 450.0, 1800.0}) {
      EXPECT_LT(ProgressLine(done, 1800, 0.5, columns).size(), static_cast<size_t>(columns))
          << columns << " columns at " << done;
    }
  }
}

// A suggestion is lower case and only as long as the typed text calls for: "gentel" gives
// "gentle", not the whole name. It must still fit one preset, so "intense focs" gives "intense
// focus", since "intense" alone fits two.
TEST(NearestName, SuggestsTheUniquePrefixATypoWasMeantFor) {
  const std::vector<std::string> names(kPresetDisplayNames, kPresetDisplayNames + kPresetCount);
  struct Case {
    const char* typed;
    const char* suggestion;
  };
  const Case cases[] = {
      {"lihgt", "light"},
      {"LGIHT", "light"},
      {"gentel", "gentle"},
      {"deep medtation", "deep meditation"},
      {"intense focs", "intense focus"},
      {"powr sleep (10", "power sleep (10m)"},
      {"powr", ""},  // both Power Sleeps are as near
      {"nothing", ""},
      {"x", ""},
      {"9", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestName(c.typed, names), c.suggestion) << c.typed;
}

// Each case in a forked child: the handlers are installed once per process.
TEST(InterruptCleanup, ATerminatingSignalRemovesThePendingFileAnIgnoredOneEndsNothing) {
  test::TemporaryDirectory scratch;
  const std::string pending = (scratch.Path() / "partial").string();
  // The file must exist before the children start, or its absence at the end would prove nothing.
  std::ofstream(pending) << "x";
  // As under nohup: the render goes on, and its file with it.
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        RemoveOnInterrupt(pending);
        std::raise(SIGHUP);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  // The child shares the file system but not memory, so the parent can check the file afterwards.
  // Exit code 0 shows that RemoveOnInterrupt left the ignored SIGHUP ignored.
  EXPECT_TRUE(std::filesystem::exists(pending));
  EXPECT_EXIT(
      {
        RemoveOnInterrupt(pending);
        std::raise(SIGTERM);
        _exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  // The first child had to leave the file for this one to remove. The signal must still end the
  // process after the cleanup, so that the parent sees a death by SIGTERM and not an ordinary
  // exit.
  EXPECT_FALSE(std::filesystem::exists(pending));
}

}  // namespace
}  // namespace pulsewell::render
