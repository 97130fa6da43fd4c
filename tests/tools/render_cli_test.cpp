// pulsewell-render run as a process: listing, lookup errors, usage errors, unwritable
// outputs without partial files, default naming with a reproducible seed, and the plot.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

#include "presets/preset_catalogue.h"
#include "tests/tools/render_process.h"

namespace pulsewell::render::test {
namespace {

TEST(RenderCommand, ListsAndDescribesThePresets) {
  const Finished list = RunRender("--list");
  EXPECT_EQ(list.exitCode, 0);
  // The newline count allows one line per preset and nothing else, so a heading or a closing
  // remark added to the listing breaks this check.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kPresetCount);
  EXPECT_NE(list.out.find("5  Light Meditation (15m)"), std::string::npos) << list.out;

  // The capitals show that a preset is looked up without regard to case, and the one word that it
  // is found by part of its name.
  const Finished info = RunRender("--info LIGHT");
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_NE(info.out.find("Light Meditation (15m), 15:00, 3 segments, 1 cue"), std::string::npos);
  EXPECT_NE(info.out.find("waterrunning.wav"), std::string::npos) << info.out;
}

TEST(RenderCommand, UnknownOrAmbiguousPresetsExitTwoNamingAllNine) {
  // The cases cover a name that fits nothing, words that pick out no single preset, a number, and
  // the same errors through --info and --plot. "power" alone is refused here, while the longer
  // "power sleep (1" further down settles on one preset.
  for (const char* arguments : {"nothing -o /dev/null", "power -o /dev/null", "9 -o /dev/null",
                                "--info intense", "--info 'deep x'", "x --plot p.svg"}) {
    const Finished run = RunRender(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    for (const char* name : kPresetDisplayNames) {
      EXPECT_NE(run.err.find(name), std::string::npos) << arguments << " lacks " << name;
    }
  }
}

// These cases ask just for the exit code and some message; the exact wording is pinned by the
// table of whole messages further down. A change of wording therefore shows there and not here.
TEST(RenderCommand, UsageErrorsExitTwoWithAMessage) {
  for (const char* arguments : {"", "light --volume 101", "light --bogus", "--list 3",
                                "light -o out.aac", "light -o out"}) {
    const Finished run = RunRender(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_NE(run.err, "") << arguments;
  }
  EXPECT_NE(RunRender("light -o out.aac").err.find("'out.aac'"), std::string::npos);
}

TEST(RenderCommand, UnwritableOutputsExitOneNamingPathAndReasonAndLeaveNothing) {
  ScratchDirectory scratch;
  const std::string inside = scratch.Path().string();
  // A directory that already bears the output's name makes the render fail on its target. It must
  // still be there and be empty at the end, which shows that no temporary file was left inside it.
  std::filesystem::create_directory(scratch.Path() / "taken.wav");
  struct Case {
    std::string output;
    std::string reason;
  };
  // The paths fail at different moments: a missing parent folder stops the file from being created
  // at all, while /dev/full opens normally and refuses the data with ENOSPC, so that case goes
  // through the handling of failed writes.
  std::vector<Case> cases = {
      {inside + "/missing/x.wav", "No such file or directory"},
      {inside + "/taken.wav", "Is a directory"},
      {"/dev/full", "No space left on device"},
      {inside + "/plot-dir/x.flac", "No such file or directory"},
  };
  if (geteuid() != 0) {  // permissions do not hold the superuser back
    std::filesystem::create_directory(scratch.Path() / "locked");
    // Read and execute without write: the folder can be listed and entered, but no file can be
    // created in it, which gives "Permission denied".
    std::filesystem::permissions(scratch.Path() / "locked", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
    cases.push_back({inside + "/locked/x.wav", "Permission denied"});
  }
  for (const Case& c : cases) {
    const Finished run = RunRender("7 -q --seed 1 -o " + Quoted(c.output));
    EXPECT_EQ(run.exitCode, 1) << c.output;
    EXPECT_NE(run.err.find("'" + c.output + "'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  const Finished plot = RunRender("7 --plot " + Quoted(inside + "/missing/p.svg"));
  EXPECT_EQ(plot.exitCode, 1);
  EXPECT_NE(plot.err.find("missing/p.svg': No such file or directory"), std::string::npos);
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms::owner_all);
  std::vector<std::string> left = scratch.Entries();
  // Sorted because vectors compare in order, and the order in which a folder lists its entries is
  // not fixed.
  std::sort(left.begin(), left.end());
  // "locked" was made only for an ordinary user, so the expected list depends on who runs the
  // test, by the same geteuid check as above.
  EXPECT_EQ(left, (geteuid() != 0 ? std::vector<std::string>{"locked", "taken.wav"}
                                  : std::vector<std::string>{"taken.wav"}));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path() / "taken.wav"));
}

TEST(RenderCommand, AFailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
  ScratchDirectory scratch;
  // The stream is a temporary, so the old text is flushed and the file closed by the end of the
  // statement, before the renderer runs. In the command below, ignoring SIGXFSZ matters: the
  // signal would otherwise kill the process at the size limit, and since an ignored signal stays
  // ignored across exec, the write returns "File too large" instead. A ten-minute WAV of some 105
  // MB is well past the limit.
  const std::filesystem::path target = scratch.Path() / "session.wav";
  { std::ofstream(target) << "the previous render"; }
  // A file-size limit makes the write fail part-way, as a full disk would.
  const Finished run = RunShell("ulimit -f 2048; trap '' XFSZ; exec \"$R\" 7 -q --seed 1 -o " +
                                Quoted(target.string()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot write '" + target.string() + "': File too large"),
            std::string::npos)
      << run.err;
  // One entry means that no temporary file stayed beside the target. Together with the unchanged
  // text below, it requires that a render does not touch an existing file until it has succeeded.
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"session.wav"});
  EXPECT_EQ(ReadText(target), "the previous render");
}

// A WAV image with the given format fields and a second of silence.
std::string WavImage(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  // WAV fields are little-endian, so the low byte goes first: 44100 is 0xAC44 and becomes the
  // bytes 44 AC. The 32-bit helper below builds on this one by writing the low half before the
  // high half.
  auto u16 = [](uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  auto u32 = [&](uint32_t v) {
    return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16));
  };
  // Bytes per frame, from which the rest follows: 8 channels of 16 bits make 16 bytes, and a
  // second at 44100 Hz then makes 705600 bytes of samples.
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  const std::string samples(rate * block, '\0');
  const auto size = static_cast<uint32_t>(samples.size());
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 8 + 16 for the format chunk and
  // 8 for the data chunk's header make 36, plus the samples.
  return "RIFF" + u32(36 + size) + "WAVEfmt " + u32(16) + u16(tag) + u16(channels) + u32(rate) +
         u32(rate * block) + u16(block) + u16(bits) + "data" + u32(size) + samples;
}

TEST(RenderCommand, EveryCueSampleLeftOutIsNamedWithItsReasonAndNoneBlocks) {
  struct Case {
    const char* what;
    // Puts the case's object at the sample's path, or nothing for the missing file. It returns
    // void, which the ASSERT_EQ in the FIFO case needs, as a fatal assertion returns from its
    // function without a value.
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
  };
  // The returned function holds a copy of the image, since it runs long after this call's
  // parameter is gone.
  auto write = [](std::string image) {
    return
        [image](const std::filesystem::path& at) { std::ofstream(at, std::ios::binary) << image; };
  };
  // The FIFO is the case that could block: opening one for reading waits for a writer, and none
  // ever comes here. The program has to look at the kind of file before it opens it in the
  // ordinary way.
  const Case cases[] = {
      {"missing", [](const std::filesystem::path&) {}, "No such file or directory"},
      {"a FIFO", [](const std::filesystem::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "a FIFO, not a regular file"},
      {"a directory",
       [](const std::filesystem::path& at) { std::filesystem::create_directory(at); },
       "a directory, not a file"},
      {"8 channels", write(WavImage(1, 8, 44100, 16)),
       "8 channels are not supported (mono or stereo only)"},
      {"1 Hz", write(WavImage(1, 2, 1, 16)), "a rate of 1 Hz is not supported (4000 to 768000 Hz)"},
      {"not a sound file", write("ID3" + std::string(4096, 'U')),
       "not a sound file in a format this program reads (Format not recognised.)"},
  };
  for (const Case& c : cases) {
    ScratchDirectory bare;
    // Samples are looked for beside the executable, so a copy in a fresh folder sees just what
    // this case puts there and none of the generated samples.
    std::filesystem::copy_file(RenderBinary(), bare.Path() / "pulsewell-render");
    const std::filesystem::path sample = bare.Path() / "waterrunning.wav";
    c.make(sample);
    // The warning comes before the first frame, so the first bytes of the render are enough.
    // The guard only turns a hang into a failure.
    const Finished run =
        RunShell("{ timeout 120 " + Quoted((bare.Path() / "pulsewell-render").string()) +
                 " light -q --seed 1 -o - | head -c 44 >/dev/null; }");
    // The pipeline's status is that of head, its last command, and not the renderer's, which is
    // cut off once head has its 44 bytes. The comparison of standard error below is what judges
    // the warning.
    EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    // Comparing the whole text also rules out a second warning, and a complaint about the pipe
    // that head closes early.
    EXPECT_EQ(run.err, "pulsewell-render: warning: cue sample '" + sample.string() +
                           "' left out (" + c.reason + "): the cue at 0:10 stays silent\n")
        << c.what;
  }
}

TEST(RenderCommand, EveryUsageErrorIsOneLineNamingTheProgramAndNothingIsWritten) {
  struct Case {
    const char* arguments;
    std::string message;  // the whole of standard error
  };
  // The part that the volume cases share; each case adds the refused text in quotes and the
  // closing hint. The same is done for --start below.
  const std::string volume = "pulsewell-render: --volume: expects an integer from 0 to 100, not ";
  const std::string start =
      "pulsewell-render: --start: expects a time such as 90, 1:30 or 1:02:03.5, not ";
  // Several refused volumes are 50 to a lenient number parser: 0x32 in hexadecimal, 5e1 as a
  // floating-point number, ' 50' and +50 to strtol. They hold the option to plain digits. Among
  // the times, 1:0 lacks a second digit and 1:60 has too many seconds, while 15:00 is well formed
  // but equals the preset's length, so the start must lie strictly before the end.
  const Case cases[] = {
      {"light -o ''", "pulsewell-render: --output: an empty name names no file (see --help)\n"},
      {"light --plot ''", "pulsewell-render: --plot: an empty name names no file (see --help)\n"},
      {"light --plot x.png",
       "pulsewell-render: --plot: 'x.png' does not end in .svg (see --help)\n"},
      {"light --volume abc", volume + "'abc' (see --help)\n"},
      {"light --volume 0x32", volume + "'0x32' (see --help)\n"},
      {"light --volume ' 50'", volume + "' 50' (see --help)\n"},
      {"light --volume 5e1", volume + "'5e1' (see --help)\n"},
      {"light --volume +50", volume + "'+50' (see --help)\n"},
      {"light --volume 101", volume + "'101' (see --help)\n"},
      {"light --bogus",
       "pulsewell-render: The following argument was not expected: --bogus (see --help)\n"},
      {"--list 3", "pulsewell-render: --list excludes PRESET (see --help)\n"},
      {"light --start 1:0", start + "'1:0' (see --help)\n"},
      {"light --start 1:60", start + "'1:60' (see --help)\n"},
      {"light --start -5", start + "'-5' (see --help)\n"},
      {"light --start nan", start + "'nan' (see --help)\n"},
      {"light --start 1.", start + "'1.' (see --help)\n"},
      {"light --length 0:00",
       "pulsewell-render: --length: a part of no length renders nothing (see --help)\n"},
      {"light --start 15:00",
       "pulsewell-render: --start 15:00 is not before the end of 'Light Meditation (15m)' "
       "(15:00)\n"},
      {"--info light --start 5", "pulsewell-render: --info excludes --start (see --help)\n"},
      // The output's name is checked before the plot is written.
      {"light --plot p.svg -o x.aac",
       "pulsewell-render: cannot tell the format of 'x.aac': use .wav, .flac, .ogg, .mp3 or "
       ".opus, or - for WAV on standard output\n"},
      {"light --flac-level 4 -o x.ogg",
       "pulsewell-render: --flac-level applies to a .flac output, not 'x.ogg'\n"},
      {"light --flac-level 9 -o x.flac",
       "pulsewell-render: --flac-level: expects an integer from 0 to 8, not '9' (see --help)\n"},
  };
  ScratchDirectory scratch;
  for (const Case& c : cases) {
    // Run from inside the scratch folder, so that relative names such as p.svg or x.wav would land
    // there and the check for an empty folder would notice them.
    const Finished run =
        RunShell("cd " + Quoted(scratch.Path().string()) + " && \"$R\" " + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_EQ(run.err, c.message) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_TRUE(scratch.Entries().empty()) << c.arguments << " wrote something";
  }
  const Finished typo = RunRender("lihgt");
  EXPECT_EQ(typo.exitCode, 2);
  // Only the beginning is compared, because the list of presets follows the suggestion.
  EXPECT_TRUE(typo.err.starts_with(
      "pulsewell-render: unknown preset 'lihgt' (did you mean light?); the presets are:\n"))
      << typo.err;
}

// A WAV's 32-bit sizes count 6:45:47 of the render at most; a longer preset (the files allow
// 24 h) is refused as WAV before anything is written, however the WAV is asked for.
TEST(RenderCommand, AWavTooLongForItsSizeFieldsIsRefusedBeforeAnythingIsWritten) {
  // A second takes 44100 x 4 = 176400 bytes. 6:45:47 is 24347 s or 4294810800 bytes, which fits
  // below 2^32 = 4294967296; one second more makes 4294987200 and does not. The preset has a
  // folder of its own so that the other one can be required to stay empty.
  ScratchDirectory presets;
  const std::string preset = (presets.Path() / "long.toml").string();
  std::ofstream(preset) << "name = \"Long\"\n[[segment]]\nseconds = \"6:45:48\"\n"
                           "carrier = 200\nbeat = 8\n";
  ScratchDirectory scratch;
  // In turn: the default name, which is a WAV, a named file, standard output, and an extension in
  // capitals. The last case also asks for a plot, which must not be written either when the audio
  // is refused.
  for (const char* output : {"", " -o x.wav", " -o -", " --plot p.svg -o x.WAV"}) {
    const Finished run = RunShell("cd " + Quoted(scratch.Path().string()) + " && \"$R\" " +
                                  Quoted(preset) + " -q" + output);
    EXPECT_EQ(run.exitCode, 2) << output;
    EXPECT_EQ(run.err,
              "pulsewell-render: 'Long' plays 6:45:48; a WAV holds at most 6:45:47 of 44.1 kHz "
              "stereo: use .flac or .ogg\n")
        << output;
    EXPECT_EQ(run.out, "") << output;
    EXPECT_TRUE(scratch.Entries().empty()) << output << " wrote something";
  }
}

TEST(RenderCommand, TheSeedIsNotShownBeforeAWriteError) {
  ScratchDirectory scratch;
  const std::string missing = (scratch.Path() / "missing" / "x.wav").string();
  // No --seed is given, so the renderer has to draw one. The exact comparison below fails if it
  // mentions that seed before the error.
  const Finished failed = RunRender("7 -q -o " + Quoted(missing));
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err,
            "pulsewell-render: cannot write '" + missing + "': No such file or directory\n");
}

TEST(RenderCommand, AFullDeviceIsNamedAsSuchInEveryFormat) {
  ScratchDirectory scratch;
  for (const char* name : {"full.wav", "full.flac", "full.ogg"}) {
    const std::filesystem::path link = scratch.Path() / name;
    // The link's name supplies the extension that selects the format, while the writes reach the
    // full device. The message must name the link as it was given, not the device behind it.
    std::filesystem::create_symlink("/dev/full", link);
    const Finished run = RunRender("7 -q --seed 1 -o " + Quoted(link.string()));
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err,
              "pulsewell-render: cannot write '" + link.string() + "': No space left on device\n");
  }
}

// What the commands print is output too: a full disk behind standard output fails them.
TEST(RenderCommand, TextOnAFullStandardOutputIsAFailure) {
  ScratchDirectory scratch;
  const std::string preset = (scratch.Path() / "short.toml").string();
  std::ofstream(preset) << "name = \"Short\"\n[[segment]]\nseconds = 3\ncarrier = 200\nbeat = 8\n";
  for (const std::string& arguments :
       std::vector<std::string>{"--list", "--info 5", "--help", "--check " + Quoted(preset)}) {
    // A short text may sit in a buffer until it is flushed, so the error can surface as late as
    // the last flush. Exit code 1 requires that this result is checked too.
    const Finished full = RunShell("{ \"$R\" " + arguments + " >/dev/full; }");
    EXPECT_EQ(full.exitCode, 1) << arguments;
    EXPECT_TRUE(full.err.starts_with("pulsewell-render: cannot write standard output"))
        << arguments << ": " << full.err;
  }
}

// A pipe takes every format, also reached through /dev/stdout (a link of /proc's that reads
// "pipe:[...]"), and the same bytes arrive as in a file (but for FLAC's STREAMINFO and Ogg's
// stream serial number, which keep their sizes).
TEST(RenderCommand, APipeTakesEveryFormatAlsoThroughDevStdout) {
  ScratchDirectory scratch;
  const std::string preset = (scratch.Path() / "short.toml").string();
  std::ofstream(preset) << "name = \"Short\"\n[[segment]]\nseconds = 3\ncarrier = 200\nbeat = 8\n";
  for (const char* extension : {"wav", "flac", "ogg"}) {
    const std::filesystem::path file = scratch.Path() / (std::string("file.") + extension);
    const std::filesystem::path link = scratch.Path() / (std::string("out.") + extension);
    // The extension of the link selects the format, which /dev/stdout by itself could not do.
    std::filesystem::create_symlink("/dev/stdout", link);
    const std::string render = "\"$R\" " + Quoted(preset) + " -q --seed 1 -o ";
    const Finished toFile = RunShell(render + Quoted(file.string()));
    // Fatal, because file_size below throws when the file does not exist.
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const Finished piped =
        RunShell("{ " + render + Quoted(link.string()) + " || echo failed >&2; } | cat");
    // The pipeline reports the status of cat, so a failing renderer is made visible by the word
    // "failed" on standard error. An empty text therefore means both success and no messages.
    EXPECT_EQ(piped.err, "") << extension;
    EXPECT_EQ(piped.out.size(), std::filesystem::file_size(file)) << extension;
  }
}

TEST(RenderCommand, TheProgressLineFitsANarrowTerminalAndRedrawsInPlace) {
  ASSERT_EQ(std::system("command -v script >/dev/null"), 0) << "needs script (util-linux)";
  // A terminal of 50 columns: script gives the renderer one, and passes on what it draws.
  const Finished run = RunShell(
      "script -qfec " +
      Quoted("stty cols 50 rows 20; exec " + Quoted(RenderBinary()) + " 7 --seed 1 -o /dev/null") +
      " /dev/null");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string& drawn = run.out;
  // Carriage return and "erase to end of line". The last such pair is the final clearing, which
  // splits the output into the redraws before it and the summary after it.
  const size_t lastLine = drawn.rfind("\r\x1b[K");
  ASSERT_NE(lastLine, std::string::npos) << "the bar is cleared at the end";
  // Up to the clearing, nothing but redraws of one line: no newline, each at most 49 wide.
  const std::string bar = drawn.substr(0, lastLine);
  EXPECT_EQ(bar.find('\n'), std::string::npos);
  int draws = 0;
  // Each carriage return begins a redraw that runs to the next one, or to the end of the text for
  // the last.
  for (size_t at = bar.find('\r'); at != std::string::npos; at = bar.find('\r', at + 1)) {
    const size_t next = bar.find('\r', at + 1);
    std::string line =
        bar.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    // The three bytes of the erase sequence take no column and must not count towards the width.
    if (line.ends_with("\x1b[K")) line.resize(line.size() - 3);
    // One column less than the terminal has, since filling the last column can wrap the line, and
    // a carriage return would then no longer reach its start. The size is in bytes, so a character
    // of several bytes would count more than once.
    EXPECT_LE(line.size(), 49u) << line;
    ++draws;
  }
  EXPECT_GE(draws, 1);
  EXPECT_NE(drawn.find("pulsewell-render: /dev/null: 10:00 rendered in", lastLine),
            std::string::npos)
      << drawn;
}

TEST(RenderCommand, NamesTheFileAfterThePresetAndPrintsAReusableSeed) {
  ScratchDirectory scratch;
  const std::string in = "cd " + Quoted(scratch.Path().string()) + " && ";
  // Neither an output nor a seed is given: the file's name comes from the preset's display name,
  // and the seed has to be read from what the renderer prints.
  const Finished drawn = RunShell(in + "\"$R\" 'power sleep (1'");
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  const size_t seedAt = drawn.err.find("seed ");
  ASSERT_NE(seedAt, std::string::npos) << drawn.err;
  // Takes the text between "seed " and the next space. With "seed 42 " at position 10, the number
  // starts at 15, the space is at 17, and 17 - 10 - 5 = 2 characters are taken.
  const std::string seed =
      drawn.err.substr(seedAt + 5, drawn.err.find(' ', seedAt + 5) - seedAt - 5);
  ASSERT_FALSE(seed.empty());
  ASSERT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << seed;
  const std::filesystem::path file = scratch.Path() / "power-sleep-10m.wav";
  ASSERT_TRUE(std::filesystem::exists(file));
  // A header of 44 bytes and 600 s of 44100 frames at 4 bytes each: 105840044 bytes.
  EXPECT_EQ(std::filesystem::file_size(file), 44u + 600u * 44100u * 4u);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read)
      << "a finished render is an ordinary file, not a private temporary one";

  // The printed seed reproduces the file byte for byte, also through a pipe.
  const Finished again =
      RunShell(in + "\"$R\" 7 --seed " + seed + " -o - | cmp - power-sleep-10m.wav");
  // The status is that of cmp, which is 0 only when both are equal in content and length.
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(again.err, "") << "a given seed is not printed";
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"power-sleep-10m.wav"});
}

// One panel's map from data to the picture, as its data-* attributes give it.
struct PanelMap {
  // t1 is the end of the time axis in minutes and v1 the value drawn at y1; x0, x1, y0 and y1 are
  // picture coordinates. Both axes start at zero, at x0 and y0.
  double t1, x0, x1, v1, y0, y1;
  // Seconds become minutes and then a fraction of the axis: with t1 = 15, 450 s is 7.5 minutes and
  // lies half-way from x0 to x1.
  double X(double seconds) const { return x0 + seconds / 60.0 / t1 * (x1 - x0); }
  // Works whichever way the axis runs, so y1 may be smaller than y0, as it is when values grow
  // upwards in SVG, where y counts down the page.
  double Y(double value) const { return y0 + value / v1 * (y1 - y0); }
};

// The text of attribute `name` in one start tag, "" when it has none.
std::string AttributeText(const std::string& element, const std::string& name) {
  // The leading space keeps a short name from matching the end of a longer one, as "t1" would in
  // "data-t1".
  const std::string opening = " " + name + "=\"";
  const size_t start = element.find(opening);
  if (start == std::string::npos) return {};
  const size_t from = start + opening.size();
  return element.substr(from, element.find('"', from) - from);
}

double Attribute(const std::string& element, const std::string& name) {
  const std::string text = AttributeText(element, name);
  // A missing attribute is recorded as a failure and read as 0, so the test goes on; std::stod
  // would throw on the empty text.
  EXPECT_NE(text, "") << name;
  return text.empty() ? 0.0 : std::stod(text);
}

// Every start tag in `text` that begins with `opening`.
std::vector<std::pair<size_t, std::string>> TagsStartingWith(const std::string& text,
                                                             const std::string& opening) {
  std::vector<std::pair<size_t, std::string>> tags;
  for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    // The length includes the closing bracket: a tag at 100 whose '>' is at 130 takes 130 + 1 -
    // 100 = 31 characters. The position is kept so that the caller can find what follows the tag.
    tags.emplace_back(at, text.substr(at, text.find('>', at) + 1 - at));
  }
  return tags;
}

std::vector<std::pair<double, double>> PointsOf(const std::string& polyline) {
  std::vector<std::pair<double, double>> points;
  // The attribute holds "x,y" pairs separated by spaces. Reading stops at the first thing that
  // does not fit, so a damaged list comes out short and fails the caller's count of points.
  std::istringstream in(AttributeText(polyline, "points"));
  double x;
  double y;
  char comma;
  while (in >> x >> comma >> y) points.emplace_back(x, y);
  return points;
}

// The value of a series at the start (fraction 0) or end (1) of a segment.
double SeriesValue(const std::string& series, const SegmentDef& s, double fraction) {
  // Levels and frequencies move in a straight line over a segment, so a fraction between 0 and 1
  // also gives the value where a segment is cut short.
  auto at = [fraction](double a, double b) { return a + (b - a) * fraction; };
  const double carrier = at(s.carrierStartHz, s.carrierEndHz);
  const double beat = at(s.beatStartHz, s.beatEndHz);
  // The beat is split evenly between the ears: a carrier of 100 Hz with a beat of 10 Hz gives 105
  // Hz on the left and 95 Hz on the right.
  if (series == "left") return carrier + beat / 2;
  if (series == "right") return carrier - beat / 2;
  if (series == "carrier") return carrier;
  if (series == "beat") return beat;
  if (series == "tone") return at(s.toneLevelStart, s.toneLevelEnd);
  EXPECT_EQ(series, "noise");
  return at(s.noiseLevelStart, s.noiseLevelEnd);
}

TEST(RenderPlot, IsWellFormedAndItsCurvesPassThroughEverySegmentBoundary) {
  ScratchDirectory scratch;
  ASSERT_EQ(std::system("command -v xmllint >/dev/null"), 0)
      << "the plot test needs xmllint (Debian: libxml2-utils)";
  for (int preset = 0; preset < kPresetCount; ++preset) {
    const std::string path = (scratch.Path() / ("p" + std::to_string(preset) + ".svg")).string();
    const Finished run = RunRender(std::to_string(preset) + " --plot " + Quoted(path));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The folder is shared by the whole loop and gains one plot per preset. An audio file written
    // beside a plot would make the count too high.
    EXPECT_EQ(scratch.Entries().size(), static_cast<size_t>(preset + 1)) << "plot only";
    EXPECT_EQ(std::system(("xmllint --noout " + Quoted(path)).c_str()), 0) << path;
    const std::string svg = ReadText(path);
    EXPECT_NE(svg.find(std::string(kPresetDisplayNames[preset]) + " \u2014 "), std::string::npos);

    const PresetDef& entry = kPresetCatalogue[preset];
    std::map<std::string, int> seriesSeen;
    for (const auto& [position, tag] : TagsStartingWith(svg, "<g class=\"panel\"")) {
      const PanelMap map{Attribute(tag, "data-t1"), Attribute(tag, "data-x0"),
                         Attribute(tag, "data-x1"), Attribute(tag, "data-v1"),
                         Attribute(tag, "data-y0"), Attribute(tag, "data-y1")};
      EXPECT_DOUBLE_EQ(map.t1, entry.durationSeconds / 60.0);
      const size_t body = position + tag.size();
      // The panel's content ends at the first closing group tag after it, which holds as long as a
      // panel contains no group of its own.
      const std::string inside = svg.substr(body, svg.find("</g>", body) - body);
      for (const auto& found : TagsStartingWith(inside, "<polyline class=\"series\"")) {
        const std::string& line = found.second;
        const std::string series = AttributeText(line, "data-series");
        ++seriesSeen[series];
        const auto points = PointsOf(line);
        // Two points per played segment: its start and its end, in order.
        size_t k = 0;
        int32_t start = 0;
        // Stops at the table's end marker or once the session's length is reached, whichever comes
        // first, as segments may reach beyond that length.
        for (int s = 0; !IsSegmentEnd(entry.segments[s]) && start < entry.durationSeconds; ++s) {
          const SegmentDef& segment = entry.segments[s];
          // Cuts the last segment at the session's end. In a session of 600 s, a segment of 120 s
          // starting at 540 ends at 600, and its end point takes the value at fraction 60 / 120 =
          // 0.5.
          const int32_t end = std::min(start + segment.durationSeconds, entry.durationSeconds);
          // Fatal, since the loop below reads points k and k + 1.
          ASSERT_LT(k + 1, points.size()) << series << " of preset " << preset;
          const double endFraction = static_cast<double>(end - start) / segment.durationSeconds;
          for (const auto& [seconds, fraction] : {std::pair{start, 0.0}, {end, endFraction}}) {
            // The tolerance leaves room for coordinates rounded to two decimals, which can be off
            // by 0.005.
            EXPECT_NEAR(points[k].first, map.X(seconds), 0.006) << series << " segment " << s;
            EXPECT_NEAR(points[k].second, map.Y(SeriesValue(series, segment, fraction)), 0.006)
                << series << " of preset " << preset << ", segment " << s << " at " << seconds;
            ++k;
          }
          // Advances by the full length even when the segment was cut; the start then lies past
          // the session's end and the loop finishes.
          start += segment.durationSeconds;
        }
        EXPECT_EQ(k, points.size()) << series << ": nothing past the end";
      }
    }
    for (const char* series : {"left", "right", "carrier", "beat", "tone", "noise"}) {
      // Looking up a series that was never drawn yields 0, so a missing curve fails here just as
      // one drawn twice does.
      EXPECT_EQ(seriesSeen[series], 1) << series << " in preset " << preset;
    }
  }
}

TEST(RenderPlot, MarksTheCuesWithTheirFileNames) {
  ScratchDirectory scratch;
  const std::string path = (scratch.Path() / "deep.svg").string();
  ASSERT_EQ(RunRender("deep --plot " + Quoted(path)).exitCode, 0);
  const std::string svg = ReadText(path);
  // Matching from the bracket to the closing tag makes this the complete label: file name, cue
  // time and number of plays.
  EXPECT_NE(svg.find(">chant.wav at 0:10, 2\u00d7</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">chant.wav at 26:40, 4\u00d7</text>"), std::string::npos);
}

}  // namespace
}  // namespace pulsewell::render::test
