// pulsewell-render with preset files: every built-in exported and rendered again gives the
// same bytes; a small file of our own sounds as it says (ear frequencies, its cue beside it);
// --check, --export, --list and the preset folder as a user meets them.
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "presets/preset_catalogue.h"
#include "tests/support/audio_analysis.h"
#include "tests/tools/render_process.h"

namespace pulsewell::render::test {
namespace {

constexpr size_t kRate = 44100;
constexpr size_t kStep = kRate / 2;

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Everything left in the stream.
std::vector<int16_t> ReadAll(AudioStream& stream) {
  std::vector<int16_t> all;
  for (std::vector<int16_t> block; !(block = stream.Read(kRate)).empty();) {
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

class RenderPresetFile : public testing::Test {
 protected:
  std::string Export(int preset) {
    const std::string path = (scratch.Path() / (std::to_string(preset) + ".toml")).string();
    const Finished exported =
        RunShell("\"$R\" --export " + std::to_string(preset) + " -o " + Quoted(path));
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    return path;
  }
  ScratchDirectory scratch;
};

TEST_F(RenderPresetFile, EveryExportedBuiltInRendersTheSameBytesAsTheBuiltIn) {
  // The records read back field for field (presets tests); here the first two minutes of
  // each render, and two whole renders: one with an endless cue, the shortest one.
  for (int preset = 0; preset < kPresetCount; ++preset) {
    const std::string file = Export(preset);
    AudioStream builtIn("\"$R\" " + std::to_string(preset) + " -q --seed 11 -o -");
    AudioStream fromFile("\"$R\" " + Quoted(file) + " -q --seed 11 -o -");
    ASSERT_TRUE(builtIn.HasHeader() && fromFile.HasHeader());
    EXPECT_EQ(builtIn.HeaderDataBytes(), fromFile.HeaderDataBytes()) << kPresetDisplayNames[preset];
    EXPECT_EQ(builtIn.Read(120 * kRate), fromFile.Read(120 * kRate)) << kPresetDisplayNames[preset];
  }
  for (const int preset : {5, 7}) {
    AudioStream builtIn("\"$R\" " + std::to_string(preset) + " -q --seed 12 -o -");
    AudioStream fromFile("\"$R\" " + Quoted(Export(preset)) + " -q --seed 12 -o -");
    const std::vector<int16_t> expected = ReadAll(builtIn);
    EXPECT_EQ(expected.size(), 2 * kRate * kPresetCatalogue[preset].durationSeconds);
    EXPECT_TRUE(ReadAll(fromFile) == expected) << kPresetDisplayNames[preset];
    EXPECT_EQ(builtIn.Close(), 0);
    EXPECT_EQ(fromFile.Close(), 0);
  }
}

// Held tones, then a ramp; no noise, so each ear is one pure tone per 500 ms step.
std::string MeasuredPreset(const std::string& cueFile) {
  return "name = \"Measured\"\n"
         "[[segment]]\nseconds = 4\ncarrier = 400\nbeat = 10\n"
         "[[segment]]\nseconds = 4\ncarrier = [200, 300]\nbeat = [4, 8]\n" +
         (cueFile.empty() ? "" : "[[cue]]\nat = 2\nfile = \"" + cueFile + "\"\n");
}

TEST_F(RenderPresetFile, ASmallFileSoundsAsItSaysWithItsCueFromBesideIt) {
  std::filesystem::copy_file(std::filesystem::path(RenderBinary()).parent_path() / "chant.wav",
                             scratch.Path() / "mine.wav");
  WriteText(scratch.Path() / "with.toml", MeasuredPreset("mine.wav"));
  WriteText(scratch.Path() / "without.toml", MeasuredPreset(""));
  AudioStream with("\"$R\" " + Quoted((scratch.Path() / "with.toml").string()) +
                   " -q --seed 4 --volume 100 -o -");
  AudioStream without("\"$R\" " + Quoted((scratch.Path() / "without.toml").string()) +
                      " -q --seed 4 --volume 100 -o - 2>/dev/null");
  const std::vector<int16_t> a = ReadAll(with);
  const std::vector<int16_t> b = ReadAll(without);
  EXPECT_EQ(with.Close(), 0);
  EXPECT_EQ(without.Close(), 0);
  ASSERT_EQ(a.size(), 2 * 8 * kRate);
  ASSERT_EQ(b.size(), a.size());

  // Each step holds the values pushed at its start: at 1 s the held 400 Hz +- 5; 2 s into the
  // ramp (4 steps) carrier 250 and beat 6; 3.5 s into it (7 steps) 287.5 and 7.5.
  struct Moment {
    size_t step;
    double leftHz;
    double rightHz;
  };
  for (const Moment m : {Moment{2, 405, 395}, Moment{12, 253, 247}, Moment{15, 291.25, 283.75}}) {
    const std::vector<int16_t> step = pulsewell::test::Frames(b, m.step * kStep, kStep);
    EXPECT_NEAR(pulsewell::test::EstimateFrequency(step, 0, 100, 600), m.leftHz, 0.2) << m.step;
    EXPECT_NEAR(pulsewell::test::EstimateFrequency(step, 1, 100, 600), m.rightHz, 0.2) << m.step;
  }

  // The cue sounds from 2 s on, at its volume from its first frame.
  size_t firstSounding = 0;
  for (size_t i = 0; i < a.size() && firstSounding == 0; ++i) {
    if (a[i] != b[i]) firstSounding = i / 2;
  }
  EXPECT_GE(firstSounding, 4 * kStep);
  EXPECT_LT(firstSounding, 4 * kStep + kRate / 100);
}

// A segment's mix scales the cues while it plays: silent tones, a sample from 0 s, its second
// segment at half; a mix of exactly 1 leaves every byte as it was without one.
TEST_F(RenderPresetFile, ASegmentsMixScalesTheCuesWhileItPlays) {
  std::filesystem::copy_file(std::filesystem::path(RenderBinary()).parent_path() / "chant.wav",
                             scratch.Path() / "mine.wav");
  auto file = [](const std::string& first, const std::string& second) {
    return "name = \"Mixed\"\n"
           "[[segment]]\nseconds = 2\ncarrier = 400\nbeat = 10\ntone = 0\n" +
           first + "[[segment]]\nseconds = 2\ncarrier = 400\nbeat = 10\ntone = 0\n" + second +
           "[[cue]]\nat = 0\nfile = \"mine.wav\"\nloops = -1\n";
  };
  WriteText(scratch.Path() / "none.toml", file("", ""));
  WriteText(scratch.Path() / "one.toml", file("mix = 1\n", "mix = 1\n"));
  WriteText(scratch.Path() / "half.toml", file("", "mix = 0.5\n"));
  std::vector<std::vector<int16_t>> renders;
  for (const char* name : {"none.toml", "one.toml", "half.toml"}) {
    AudioStream stream("\"$R\" " + Quoted((scratch.Path() / name).string()) +
                       " -q --seed 4 --volume 100 -o -");
    renders.push_back(ReadAll(stream));
    EXPECT_EQ(stream.Close(), 0) << name;
    ASSERT_EQ(renders.back().size(), 2 * 4 * kRate) << name;
  }
  const std::vector<int16_t>& none = renders[0];
  const std::vector<int16_t>& half = renders[2];
  EXPECT_TRUE(renders[1] == none);
  EXPECT_TRUE(std::equal(none.begin(), none.begin() + 2 * 2 * kRate, half.begin()));
  int loudest = 0;
  for (size_t i = 2 * 2 * kRate; i < none.size(); ++i) {
    loudest = std::max(loudest, std::abs(static_cast<int>(none[i])));
    ASSERT_NEAR(half[i], none[i] * 0.5, 1.0 + std::abs(none[i]) * 0.001) << i / 2;
  }
  EXPECT_GT(loudest, 1000);  // the cue sounds there
}

TEST_F(RenderPresetFile, AnExportElsewhereKeepsTheCueThatLayBesideThePresetFile) {
  const std::filesystem::path mine = scratch.Path() / "mine";
  const std::filesystem::path elsewhere = scratch.Path() / "elsewhere";
  std::filesystem::create_directories(mine);
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(std::filesystem::path(RenderBinary()).parent_path() / "chant.wav",
                             mine / "mine.wav");
  const std::string source = (mine / "with.toml").string();
  WriteText(source, MeasuredPreset("mine.wav"));
  const std::string render = " -q --seed 4 -o - | md5sum";
  const Finished original = RunShell("\"$R\" " + Quoted(source) + render);
  ASSERT_EQ(original.err, "");

  // Beside the source the name stays as written; elsewhere, and on standard output read
  // from another folder, it becomes the path of the sample the preset plays.
  struct Export {
    std::filesystem::path file;
    std::string cueLine;
  };
  for (const Export& e :
       {Export{mine / "copy.toml", "file = \"mine.wav\""},
        Export{elsewhere / "copy.toml", "file = \"" + (mine / "mine.wav").string() + "\""}}) {
    const Finished exported =
        RunShell("\"$R\" --export " + Quoted(source) + " -o " + Quoted(e.file.string()));
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::ifstream in(e.file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(e.cueLine + "\n"), std::string::npos) << text;
    const Finished again = RunShell("\"$R\" " + Quoted(e.file.string()) + render);
    EXPECT_EQ(again.err, "") << e.file;
    EXPECT_EQ(again.out, original.out) << e.file;
  }
  const Finished piped =
      RunShell("cd " + Quoted(elsewhere.string()) + " && \"$R\" --export " + Quoted(source) +
               " -o - > piped.toml && \"$R\" piped.toml" + render);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, original.out);
}

TEST_F(RenderPresetFile, CheckSummarisesGoodFilesAndListsTheErrorsOfBadOnes) {
  const std::string good = (scratch.Path() / "good.toml").string();
  const std::string bad = (scratch.Path() / "focus.toml").string();
  WriteText(good, MeasuredPreset("chant.wav"));
  WriteText(bad,
            "name = \"Focus\"\n[[segment]]\nseconds = 60\ncarrier = 200\n"
            "beat = \"fast\"\ntone = 2\n");
  const Finished one = RunShell("\"$R\" --check " + Quoted(good));
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out, good + ": Measured, 0:08, 2 segments, 1 cue\n");
  EXPECT_EQ(one.err, "");

  const Finished both = RunShell("\"$R\" --check " + Quoted(bad) + " " + Quoted(good));
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(both.out, good + ": Measured, 0:08, 2 segments, 1 cue\n");
  EXPECT_EQ(both.err, bad + ":5:8: segment 1: beat must be a number or [from, to]\n" + bad +
                          ":6:8: segment 1: tone must be within 0 to 1\n");

  // A bad file as PRESET stops before anything is written.
  const Finished render = RunShell("cd " + Quoted(scratch.Path().string()) + " && \"$R\" " +
                                   Quoted(bad) + " -o out.wav");
  EXPECT_EQ(render.exitCode, 2);
  EXPECT_NE(render.err.find("pulsewell-render: " + bad + ":5:8: segment 1: beat"),
            std::string::npos)
      << render.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "out.wav"));
}

TEST_F(RenderPresetFile, ThePresetFolderFollowsTheNineByIndexNameAndFile) {
  const std::filesystem::path folder = scratch.Path() / "pulsewell" / "presets";
  std::filesystem::create_directories(folder);
  WriteText(folder / "b.toml", MeasuredPreset("chant.wav"));
  WriteText(folder / "a.toml",
            "name = \"Alpha drift\"\n[[segment]]\nseconds = 90\n"
            "carrier = 200\nbeat = [10, 8]\n");
  WriteText(folder / "broken.toml", "name = \"x\"\n");
  // A key nested 250,000 levels deep (500 KB) is left out like any bad file.
  std::string deep = "name = \"Deep\"\n";
  for (int i = 0; i < 250000; ++i) deep += "a.";
  WriteText(folder / "deep.toml", deep + "a = 1\n");
  const std::string env = "XDG_CONFIG_HOME=" + Quoted(scratch.Path().string()) + " ";

  const Finished list = RunShell(env + "\"$R\" --list");
  EXPECT_EQ(list.exitCode, 0);
  const std::string tail = list.out.substr(list.out.find("\n 9 "));
  EXPECT_EQ(tail, "\n 9  Alpha drift                   1:30  0 cues  " +
                      (folder / "a.toml").string() +
                      "\n10  Measured                      0:08  1 cue  " +
                      (folder / "b.toml").string() + "\n");
  EXPECT_EQ(list.out.rfind(" 0  Accelerated Learning (30m)", 0), 0u) << list.out;
  EXPECT_NE(list.err.find((folder / "broken.toml").string() + ":1:1: no [[segment]]"),
            std::string::npos)
      << list.err;
  EXPECT_NE(list.err.find((folder / "deep.toml").string() +
                          ":2:200: tables, keys and values nest more than 100 levels deep"),
            std::string::npos)
      << list.err;

  const Finished info = RunShell(env + "\"$R\" --info 'alpha d'");
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.out.rfind("9  Alpha drift, 1:30, 1 segment, 0 cues\nfrom " +
                               (folder / "a.toml").string() + "\n",
                           0),
            0u)
      << info.out;

  // Exported under its own name by default, and read back as it was.
  const Finished exported =
      RunShell("cd " + Quoted(scratch.Path().string()) + " && " + env + "\"$R\" --export 10");
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  const Finished check =
      RunShell("\"$R\" --check " + Quoted((scratch.Path() / "measured.toml").string()));
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find(": Measured, 0:08, 2 segments, 1 cue"), std::string::npos);

  // Without the folder there are the nine alone.
  const Finished alone = RunShell("\"$R\" --list");
  EXPECT_EQ(std::count(alone.out.begin(), alone.out.end(), '\n'), kPresetCount);
}

// Names from files and folders reach the terminal escaped: a folder whose name would set the
// terminal's title (ESC, BEL and the C1 CSI), holding a preset whose cue there is no WAV.
TEST_F(RenderPresetFile, NamesOfFilesAndFoldersReachTheTerminalEscaped) {
  const std::filesystem::path hostile = scratch.Path() / "d\x1b]0;owned\a\xc2\x9b";
  const std::filesystem::path folder = hostile / "pulsewell" / "presets";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "x.toml").string();
  WriteText(file, MeasuredPreset("broken.wav"));
  WriteText(folder / "broken.wav", "not a WAV file");
  WriteText(folder / "bad.toml", "name = 1\n");
  const std::string shown = "d\\u001B]0;owned\\u0007\\u009B";
  const std::string env = "XDG_CONFIG_HOME=" + Quoted(hostile.string()) + " ";
  const std::string output = Quoted((scratch.Path() / "x.wav").string());
  for (const std::string& command :
       {env + "\"$R\" --list", "\"$R\" --check " + Quoted(file) + " " + Quoted(folder / "bad.toml"),
        "\"$R\" --info " + Quoted(file), "\"$R\" -q --seed 1 " + Quoted(file) + " -o " + output}) {
    const Finished run = RunShell(command);
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find(shown), std::string::npos) << command << "\n" << all;
    for (const char* raw : {"\x1b", "\a", "\xc2\x9b"}) {
      EXPECT_EQ(all.find(raw), std::string::npos) << command << "\n" << all;
    }
  }
}

TEST(RenderHelp, MentionsPresetFiles) {
  const Finished help = RunShell("\"$R\" --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* text : {"--check", "--export", "preset file", "pulsewell/presets"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

// Every cue named is read: one that is missing, unreadable or in no playable format makes
// --check fail with the cue's line and every place it was looked for, and a render of the
// file stops before anything is written.
TEST_F(RenderPresetFile, CheckAndRenderRefuseACueThatCannotPlayNamingWhereTheyLooked) {
  const std::filesystem::path dir = scratch.Path();
  const std::string samples = std::filesystem::path(RenderBinary()).parent_path().string();
  WriteText(dir / "text.mp3", std::string(2000, 'x'));
  ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  struct Case {
    const char* cue;
    std::string places;  // after "cannot be played: "
  };
  const Case cases[] = {
      {"gone.flac", (dir / "gone.flac").string() + ": No such file or directory; " + samples +
                        "/gone.flac: No such file or directory"},
      {"text.mp3", (dir / "text.mp3").string() +
                       ": not a sound file in a format this program reads (Format not "
                       "recognised.)"},
      {"pipe.wav", (dir / "pipe.wav").string() + ": a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string file = (dir / "cue.toml").string();
    WriteText(file, MeasuredPreset(c.cue));
    const std::string line = file + ":12: cue 1: '" + c.cue + "' cannot be played: " + c.places;
    const Finished check = RunShell("timeout 60 \"$R\" --check " + Quoted(file));
    EXPECT_EQ(check.exitCode, 2) << c.cue;
    EXPECT_EQ(check.out, "") << c.cue;
    EXPECT_EQ(check.err, line + "\n") << c.cue;
    const Finished render = RunShell("cd " + Quoted(dir.string()) + " && timeout 60 \"$R\" " +
                                     Quoted(file) + " -q -o out.flac");
    EXPECT_EQ(render.exitCode, 2) << c.cue;
    EXPECT_EQ(render.err, "pulsewell-render: " + line + "\n") << c.cue;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.flac")) << c.cue;
  }
}

// Every compressed output names the preset as its title and the seed in a comment, and
// sounds as the WAV does: its length, and the held 405/395 Hz of the first segment.
TEST_F(RenderPresetFile, CompressedOutputsCarryTitleAndSeedAndSoundAsTheWavDoes) {
  const std::filesystem::path file = scratch.Path() / "measured.toml";
  WriteText(file, MeasuredPreset(""));
  for (const char* extension : {"flac", "ogg", "mp3", "opus"}) {
    const std::filesystem::path out = scratch.Path() / ("out." + std::string(extension));
    const Finished run =
        RunShell("\"$R\" " + Quoted(file.string()) + " -q --seed 77 -o " + Quoted(out.string()));
    ASSERT_EQ(run.exitCode, 0) << extension << ": " << run.err;
    SF_INFO info = {};
    SNDFILE* sound = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << extension;
    const char* title = sf_get_string(sound, SF_STR_TITLE);
    EXPECT_STREQ(title, "Measured") << extension;
    if (std::string(extension) != "mp3") {
      const char* comment = sf_get_string(sound, SF_STR_COMMENT);
      EXPECT_STREQ(comment, "seed 77") << extension;
    } else {
      // libsndfile reads no comment back from MP3: the ID3v1 tag at the end holds it, after
      // "TAG" and the title, artist, album (30 bytes each) and year (4).
      const std::string bytes = ReadText(out);
      ASSERT_GE(bytes.size(), 128u);
      const std::string tag = bytes.substr(bytes.size() - 128);
      EXPECT_EQ(tag.substr(0, 3), "TAG");
      EXPECT_EQ(tag.substr(97, 30).c_str(), std::string("seed 77"));
    }
    EXPECT_NEAR(static_cast<double>(info.frames) / info.samplerate, 8.0, 0.06) << extension;
    std::vector<short> samples(static_cast<size_t>(info.samplerate) * 2 * 2);
    sf_readf_short(sound, samples.data(), info.samplerate * 2);
    sf_close(sound);
    const std::vector<int16_t> second(samples.begin() + info.samplerate * 2, samples.end());
    EXPECT_NEAR(pulsewell::test::EstimateFrequency(second, 0, 100, 600, info.samplerate), 405, 0.5)
        << extension;
    EXPECT_NEAR(pulsewell::test::EstimateFrequency(second, 1, 100, 600, info.samplerate), 395, 0.5)
        << extension;
  }
}

// A bed decoded on its own thread (48 kHz FLAC, looped with a crossfade) renders the same
// bytes every time, however the decoder's pace varies, and sounds from the first frame.
TEST_F(RenderPresetFile, AStreamedBedRendersTheSameBytesEveryTime) {
  const std::filesystem::path bed = scratch.Path() / "bed.flac";
  SF_INFO info = {};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  SNDFILE* sound = sf_open(bed.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr);
  std::vector<double> samples(2 * 48000 * 3 / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.4 * std::sin(2 * 3.141592653589793 * 700.0 * static_cast<double>(i / 2) / 48000);
  }
  sf_writef_double(sound, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
  sf_close(sound);
  WriteText(scratch.Path() / "bed.toml",
            "name = \"Bed\"\n[[segment]]\nseconds = 6\ncarrier = 200\nbeat = 6\n"
            "[[cue]]\nat = 0\nfile = \"bed.flac\"\nloops = -1\ncrossfade = 0.2\n");
  std::vector<int16_t> first;
  for (int run = 0; run < 4; ++run) {
    AudioStream render("\"$R\" " + Quoted((scratch.Path() / "bed.toml").string()) +
                       " -q --seed 3 -o -");
    const std::vector<int16_t> all = ReadAll(render);
    EXPECT_EQ(render.Close(), 0);
    ASSERT_EQ(all.size(), 2 * 6 * kRate);
    if (run == 0) {
      first = all;
      // The bed (700 Hz, at half the player's volume) is heard from the start to the end.
      EXPECT_GT(
          pulsewell::test::ToneAmplitude(pulsewell::test::Frames(all, 0, kRate / 2), 0, 700.0),
          0.15);
      EXPECT_GT(
          pulsewell::test::ToneAmplitude(pulsewell::test::Frames(all, 5 * kRate, kRate), 0, 700.0),
          0.15);
    } else {
      EXPECT_TRUE(all == first) << "run " << run;
    }
  }
}

}  // namespace
}  // namespace pulsewell::render::test
