// The real player under a private X server and PulseAudio null sink (scripts/with-services):
// what it shows, what it plays and how it starts and ends, driven as a user would.
//
// Text is checked against kept expected images of the status fields and the description
// (tests/e2e/expected, PPM); with PULSEWELL_UPDATE_EXPECTED=1 a missing one is recorded from
// the running player (delete the file to record it again; look at it before committing). Buttons
// are checked against the committed artwork itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/player_process.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/pulse_recorder.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell::e2e {
namespace {

using test::PulseRecorder;

constexpr int kStartTimeoutMs = 5000;
constexpr int kScreenTimeoutMs = 6000;  // generous: the suite may share the machine
constexpr int kFramesPerSecond = 44100;

struct Field {
  const char* name;
  int left, top, right, bottom;
};
constexpr Field kVolume{"volume", 180, 190, 230, 215};
constexpr Field kBeat{"beat", 85, 190, 155, 215};
constexpr Field kTime{"time", 25, 190, 75, 215};
constexpr Field kDescription{"description", 20, 40, 225, 130};

struct Button {
  int x, y, size;
  int CentreX() const { return x + size / 2; }
  int CentreY() const { return y + size / 2; }
};
constexpr Button kPlay{62, 227, 58};
constexpr Button kStop{11, 233, 44};
constexpr Button kVolumeDown{143, 233, 44};
constexpr Button kHelp{212, 5, 22};
constexpr int kListX = 100, kListY = 14;

Image CropField(const Image& screen, const Field& f) {
  return screen.Crop(f.left, f.top, f.right, f.bottom);
}

std::string ExpectedPath(const std::string& name) {
  return std::string(PULSEWELL_E2E_EXPECTED_DIR) + "/" + name + ".ppm";
}

bool Recording() {
  return std::getenv("PULSEWELL_UPDATE_EXPECTED") != nullptr;
}

bool FieldShows(const Image& screen, const Field& f, const std::string& state) {
  const std::string name = std::string(f.name) + "-" + state;
  Image expected;
  if (!ReadPpm(ExpectedPath(name), &expected) && Recording()) {
    WritePpm(ExpectedPath(name), CropField(screen, f));
    return true;
  }
  return DifferingShare(CropField(screen, f), expected) < 0.01;
}

// One image of a committed strip (app/art).
Image StripImage(const std::string& file, int index, int size) {
  Image strip;
  ReadBmp(std::string(PULSEWELL_E2E_ART_DIR) + "/" + file, &strip);
  return strip.Crop(index * size, 0, (index + 1) * size, size);
}

bool ButtonShows(const Image& screen, const Button& b, const Image& image) {
  return DifferingShare(screen.Crop(b.x, b.y, b.x + b.size, b.y + b.size), image, 2) == 0.0;
}

// A configuration folder of the test's own, for the player's preset folder in it; the preset
// folder is made by the first file written.
class UserPresetFolder {
 public:
  explicit UserPresetFolder(const std::string& prefix = "pulsewell-config") : config(prefix) {}

  // The environment setting that points the player here.
  std::string Setting() const { return "XDG_CONFIG_HOME=" + config.Path().string(); }

  // Writes `text` as the preset file `name`; returns its path as the player's messages give it.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path folder = config.Path() / "pulsewell" / "presets";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  }

 private:
  test::TemporaryDirectory config;
};

class PlayerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    monitor = test::PulseMonitorFromEnvironment(&why);
    if (monitor.empty() || !std::getenv("DISPLAY")) {
      FAIL() << "the end-to-end tests need a display and a sound server: " << why
             << " (run them under scripts/with-services)";
    }
    ASSERT_FALSE(runtimeDir.Path().empty());
    player = std::make_unique<PlayerProcess>(runtimeDir.Path().string());
  }

  void TearDown() override { player.reset(); }

  // Starts the player and waits for its first complete paint: the skin's banner (where
  // nothing is drawn over it) is on the screen; the idle volume shows with it.
  void StartPlayer(const std::vector<std::string>& environment = {}) {
    ASSERT_TRUE(player->Start(false, environment));
    ASSERT_TRUE(player->WaitForWindow(kStartTimeoutMs)) << player->StandardError();
    Image skin;
    ASSERT_TRUE(ReadBmp(std::string(PULSEWELL_E2E_ART_DIR) + "/skin_137.bmp", &skin));
    const Image banner = skin.Crop(14, 138, 226, 172);
    ASSERT_TRUE(player->WaitForScreen(
        [&](const Image& s) { return DifferingShare(s.Crop(14, 138, 226, 172), banner, 2) == 0.0; },
        kScreenTimeoutMs, &screen))
        << "the skin never appeared";
    ASSERT_TRUE(FieldShows(screen, kVolume, "50")) << "the volume field does not show 50%";
  }

  // Taps play and waits until the button shows its pause look.
  void TapPlay() {
    player->Tap(kPlay.CentreX(), kPlay.CentreY());
    const Image pause = StripImage("play_strip_138.bmp", 2, 58);
    ASSERT_TRUE(player->WaitForScreen([&](const Image& s) { return ButtonShows(s, kPlay, pause); },
                                      kScreenTimeoutMs, &screen))
        << "the play button did not turn to pause";
  }

  // Moves `downs` entries down the preset list from the first, to the preset named `name`,
  // plays it and waits until its sound is past the queued buffers' latency. The media
  // controls' title tells when the last move has been taken.
  void PlayListEntry(int downs, const std::string& name) {
    player->Tap(kListX, kListY);
    player->Key("Escape");
    for (int i = 0; i < downs; ++i) player->Key("Down");
    std::string title;
    for (int waited = 0;; waited += kPollMs) {
      RunCommand({"playerctl", "--player=pulsewell", "metadata", "xesam:title"}, &title);
      if (title == name + "\n") break;
      ASSERT_LT(waited, kScreenTimeoutMs) << "the choice did not reach " << name << ": " << title;
      SleepMs(kPollMs);
    }
    ASSERT_NO_FATAL_FAILURE(TapPlay());
    SleepMs(1000);
  }

  // What the sink plays for about `ms` of wall time: for silence, where the monitor may
  // deliver nothing at all.
  std::vector<int16_t> Record(int ms) {
    PulseRecorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.Start(monitor, &error)) << error;
    SleepMs(ms);
    return recorder.Stop();
  }

  // `ms` of what the sink plays, timed by the recording itself: parec can take more than a
  // second to deliver its first bytes on a loaded machine.
  std::vector<int16_t> RecordSound(int ms) {
    PulseRecorder recorder;
    std::string error;
    EXPECT_TRUE(recorder.Start(monitor, &error)) << error;
    recorder.AwaitFrames(static_cast<size_t>(ms) * kFramesPerSecond / 1000);
    return recorder.Stop();
  }

  std::string monitor;
  test::TemporaryDirectory runtimeDir{"pulsewell-e2e"};
  std::unique_ptr<PlayerProcess> player;
  Image screen;
};

TEST_F(PlayerE2e, StartsAsA240By320WindowShowingTheIdleStatus) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  int width = 0, height = 0;
  ASSERT_TRUE(player->WindowSize(&width, &height));
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 320);
  EXPECT_TRUE(FieldShows(screen, kTime, "0000"));
  EXPECT_TRUE(FieldShows(screen, kBeat, "000"));
  EXPECT_TRUE(FieldShows(screen, kDescription, "preset0"));
  EXPECT_TRUE(ButtonShows(screen, kPlay, StripImage("play_strip_138.bmp", 0, 58)));
  EXPECT_TRUE(ButtonShows(screen, kStop, StripImage("transport_strip_139.bmp", 0, 44)));
  EXPECT_TRUE(ButtonShows(screen, kHelp, StripImage("help_strip_142.bmp", 0, 22)));
}

// The desktop's task bar and window list show the program's icon 101.
TEST_F(PlayerE2e, TheWindowCarriesTheProgramsIcon) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  std::string icon;
  ASSERT_EQ(RunCommand({"xprop", "-id", player->WindowId(), "_NET_WM_ICON"}, &icon), 0);
  EXPECT_EQ(icon.rfind("_NET_WM_ICON(CARDINAL) = \tIcon (", 0), 0u) << icon.substr(0, 200);
}

TEST_F(PlayerE2e, PlaysTheBinauralPairAndStopSilencesIt) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  ASSERT_NO_FATAL_FAILURE(TapPlay());
  SleepMs(1000);  // past the queued buffers' latency
  const std::vector<int16_t> playing = RecordSound(1200);
  ASSERT_GE(playing.size(), 2u * kFramesPerSecond) << "the recording never came";
  const double left = test::EstimateFrequency(playing, 0, 100, 1000);
  const double right = test::EstimateFrequency(playing, 1, 100, 1000);
  // The carrier ramps down from 400 Hz by under 2 Hz a second; the beat stays near 15 Hz.
  EXPECT_NEAR(left, 407.5, 4.0);
  EXPECT_NEAR(right, 392.5, 4.0);
  EXPECT_NEAR(left - right, 15.0, 0.3);
  EXPECT_TRUE(player->WaitForScreen([](const Image& s) { return !FieldShows(s, kTime, "0000"); },
                                    kScreenTimeoutMs))
      << "the elapsed time did not advance";

  player->Tap(kStop.CentreX(), kStop.CentreY());
  const Image play = StripImage("play_strip_138.bmp", 0, 58);
  ASSERT_TRUE(player->WaitForScreen(
      [&](const Image& s) { return FieldShows(s, kTime, "0000") && ButtonShows(s, kPlay, play); },
      kScreenTimeoutMs, &screen))
      << "stop did not return to 00:00 and the play look";
  SleepMs(1000);
  // Once nothing is queued the player closes its sound stream, and the null sink's monitor then
  // delivers nothing at all: an empty recording is silence too.
  const std::vector<int16_t> stopped = Record(1000);
  if (!stopped.empty()) {
    EXPECT_LT(test::ChannelRms(stopped, 0), 1e-3);
    EXPECT_LT(test::ChannelRms(stopped, 1), 1e-3);
  }
}

TEST_F(PlayerE2e, VolumeStepsShowInTheStatusRow) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  for (int i = 0; i < 5; ++i) player->Tap(kVolumeDown.CentreX(), kVolumeDown.CentreY());
  SleepMs(1000);  // the next repaint tick shows the last tap (and keeps a recording honest)
  EXPECT_TRUE(player->WaitForScreen([](const Image& s) { return FieldShows(s, kVolume, "25"); },
                                    kScreenTimeoutMs))
      << "five taps on volume down did not show 25%";
}

// The preset (F4 opens the list) and the volume chosen come back at the next start.
TEST_F(PlayerE2e, TheNextStartComesBackWithThePresetAndVolumeLastChosen) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  player->Key("F4");
  for (int i = 0; i < 5; ++i) player->Key("Down");
  player->Key("Return");
  for (int i = 0; i < 5; ++i) player->Tap(kVolumeDown.CentreX(), kVolumeDown.CentreY());
  ASSERT_TRUE(player->WaitForScreen(
      [](const Image& s) {
        return FieldShows(s, kDescription, "preset5") && FieldShows(s, kVolume, "25");
      },
      kScreenTimeoutMs))
      << "Light Meditation at 25 % was not chosen";
  player->Key("ctrl+q");
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(5000, &exitCode));
  ASSERT_EQ(exitCode, 0);

  player = std::make_unique<PlayerProcess>(runtimeDir.Path().string());
  ASSERT_TRUE(player->Start());
  ASSERT_TRUE(player->WaitForWindow(kStartTimeoutMs)) << player->StandardError();
  EXPECT_TRUE(player->WaitForScreen(
      [](const Image& s) {
        return FieldShows(s, kDescription, "preset5") && FieldShows(s, kVolume, "25");
      },
      kScreenTimeoutMs))
      << "the last choice did not come back";
}

TEST_F(PlayerE2e, ChoosingAPresetShowsItsDescriptionAndPlaysItsWaterSample) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  // A tap gives the list the focus (and opens it); Escape closes it; each Down confirms the
  // next preset, so five of them choose "Light Meditation (15m)".
  player->Tap(kListX, kListY);
  player->Key("Escape");
  for (int i = 0; i < 5; ++i) player->Key("Down");
  ASSERT_TRUE(player->WaitForScreen(
      [](const Image& s) { return FieldShows(s, kDescription, "preset5"); }, kScreenTimeoutMs))
      << "the description of Light Meditation did not appear";

  // Tap play only once the recorder delivers (the null sink's monitor streams silence until
  // then) and has 0.3 s of it, so the recording begins before the tones.
  PulseRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Start(monitor, &error)) << error;
  ASSERT_TRUE(recorder.AwaitFrames(kFramesPerSecond * 3 / 10)) << "the recorder never delivered";
  const size_t tapFrame = recorder.FramesRecorded();
  ASSERT_NO_FATAL_FAILURE(TapPlay());
  recorder.AwaitFrames(tapFrame + kFramesPerSecond * 15);
  const std::vector<int16_t> audio = recorder.Stop();

  // In 100 ms windows: the tones' level marks the start of the run on the recording's own
  // clock; the water is the only sound with much energy between 2 and 8 kHz (the tones are
  // near 200 Hz, the noise is brown).
  const size_t window = kFramesPerSecond / 10;
  std::vector<double> level, band;
  for (size_t first = 0; first + window <= audio.size() / 2; first += window) {
    const std::vector<int16_t> part = test::Frames(audio, first, window);
    level.push_back(test::ChannelRms(part, 0));
    band.push_back(test::BandRms(part, 0, 2000, 8000));
  }
  size_t runStart = 0;
  while (runStart < level.size() && level[runStart] < 0.02) ++runStart;
  // A recording that begins mid-tone cannot say when the run began: a failed measurement.
  if (runStart < 2) GTEST_SKIP() << "the recording began after the tones; nothing measured";
  ASSERT_LT(runStart + 140, band.size()) << "no tones, or too little recorded";
  auto median = [&](size_t from, size_t to) {
    std::vector<double> v(band.begin() + runStart + from, band.begin() + runStart + to);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double before = median(10, 80);   // 1 to 8 s into the run
  const double after = median(115, 140);  // 11.5 to 14 s
  ASSERT_GT(after, 2 * before) << "no water sample was heard";
  size_t onset = runStart;
  while (onset + 3 < band.size() &&
         median(onset - runStart, onset - runStart + 3) < (before + after) / 2)
    ++onset;
  const double onsetSeconds = static_cast<double>(onset - runStart) / 10.0;
  RecordProperty("water_after_tones_s", std::to_string(onsetSeconds));

  // The timing is read from the recording: the tones' own frequencies say which step is
  // playing. The cue starts at its volume when step 20 (10 s) has been heard, so with the
  // water's onset the ear hears step 20's tones. The left ear falls from 206 Hz by
  // 103.75 / 240 Hz a step over the first 2 minutes.
  const std::vector<int16_t> afterOnset = test::Frames(audio, onset * window + window, 3 * window);
  const double leftHz = test::EstimateFrequency(afterOnset, 0, 150, 260);
  const double step = (206.0 - leftHz) / (103.75 / 240.0);
  RecordProperty("tone_step_at_water", std::to_string(step));
  // The onset is found to 100 ms, and the 300 ms read just after it may reach a step further.
  EXPECT_GE(step, 19.5) << "the water came before the step that starts it";
  EXPECT_LE(step, 21.5) << "the water came after the step that starts it";
  // And it can come no later than the step timeline allows from the first tones on.
  EXPECT_LE(onsetSeconds, 10.0 + 0.5);
}

TEST_F(PlayerE2e, UserPresetsFollowTheNineInTheListAndPlayTheirOwnTones) {
  const UserPresetFolder config;
  config.Write("a.toml", "name = \"Bright\"\n[[segment]]\nseconds = 60\ncarrier = 500\nbeat = 8\n");
  config.Write("b.toml",
               "name = \"Low drift\"\ndescription = \"Three hundred hertz, twenty apart.\"\n"
               "[[segment]]\nseconds = 60\ncarrier = 300\nbeat = 20\n");
  const std::string broken = config.Write("c.toml", "name = \"Broken\"\n");
  ASSERT_NO_FATAL_FAILURE(StartPlayer({config.Setting()}));
  EXPECT_NE(
      player->StandardError().find(broken + ":1:1: no [[segment]]: a preset needs at least one"),
      std::string::npos)
      << player->StandardError();

  // Ten steps down the list: past the nine to the second file in name order.
  ASSERT_NO_FATAL_FAILURE(PlayListEntry(10, "Low drift"));
  const std::vector<int16_t> playing = Record(1200);
  EXPECT_NEAR(test::EstimateFrequency(playing, 0, 100, 1000), 310.0, 1.0);
  EXPECT_NEAR(test::EstimateFrequency(playing, 1, 100, 1000), 290.0, 1.0);
}

// A preset folder whose one file is broken: reading it says so on standard error.
struct BrokenPresetFolder : UserPresetFolder {
  BrokenPresetFolder() : UserPresetFolder("pulsewell-broken-config") {
    Write("broken.toml", "name = \"B\"\n");
  }
};

// The live player sounds a palette through the same voice bank as the renderer: a monaural
// voice puts both of its tones in both ears; a loud segment is named at start-up.
TEST_F(PlayerE2e, AMonauralUserPresetPlaysBothTonesInBothEars) {
  const UserPresetFolder config;
  const std::string loud = config.Write("m.toml",
                                        "name = \"Speakers\"\n[[segment]]\nseconds = 60\n"
                                        "kind = \"monaural\"\ncarrier = 300\nbeat = 20\n"
                                        "tone = 0.8\nnoise = 0.5\n");
  ASSERT_NO_FATAL_FAILURE(StartPlayer({config.Setting()}));
  EXPECT_NE(player->StandardError().find(loud + ": warning: segment 1: its levels can sum to 1.05"),
            std::string::npos)
      << player->StandardError();

  ASSERT_NO_FATAL_FAILURE(PlayListEntry(9, "Speakers"));  // the first file after the nine
  const std::vector<int16_t> playing = Record(1200);
  for (int ear : {0, 1}) {
    const double upper = test::ToneAmplitude(playing, ear, 310.0);
    const double lower = test::ToneAmplitude(playing, ear, 290.0);
    EXPECT_GT(upper, 0.02) << ear;
    EXPECT_NEAR(lower / upper, 1.0, 0.1) << ear;
  }
}

// The second start reads nothing itself; the first, raised, reads its preset folder again.
TEST_F(PlayerE2e, ASecondStartRaisesTheFirstSaysSoAndReadsNothing) {
  const UserPresetFolder config;
  ASSERT_NO_FATAL_FAILURE(StartPlayer({config.Setting()}));
  config.Write("late.toml", "name = \"L\"\n");
  const BrokenPresetFolder broken;
  PlayerProcess second(runtimeDir.Path().string());
  ASSERT_TRUE(second.Start(false, {broken.Setting()}));
  int exitCode = -1;
  ASSERT_TRUE(second.WaitForExit(5000, &exitCode)) << "the second start did not end";
  EXPECT_EQ(exitCode, 0);
  // Only the line about the raise: the broken file was never read.
  EXPECT_EQ(second.StandardError(), "pulsewell: already running; raised its window\n");
  for (int waited = 0; player->StandardError().find("late.toml:1:1") == std::string::npos;
       waited += kPollMs) {
    ASSERT_LT(waited, 5000) << "the first did not read its folder again: "
                            << player->StandardError();
    SleepMs(kPollMs);
  }
  EXPECT_TRUE(player->Running());
  int width = 0, height = 0;
  EXPECT_TRUE(player->WindowSize(&width, &height)) << "the first window is gone";
}

TEST_F(PlayerE2e, ASecondStartGivesUpOnAFirstThatDoesNotAnswer) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  player->Signal(SIGSTOP);
  PlayerProcess second(runtimeDir.Path().string());
  ASSERT_TRUE(second.Start());
  int exitCode = -1;
  const bool ended = second.WaitForExit(30000, &exitCode);
  player->Signal(SIGCONT);
  ASSERT_TRUE(ended) << "the second start waits for ever on a stopped first";
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(second.StandardError(),
            "pulsewell: another instance holds the lock but does not answer\n");
  EXPECT_TRUE(player->Running());
}

// Each ends without a window and without reading the (broken) preset folder.
TEST_F(PlayerE2e, HelpVersionAndUnknownOptionsEndWithoutAWindow) {
  const BrokenPresetFolder broken;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* output;  // a part of standard output
    const char* error;   // a part of standard error, "" for none at all
  };
  const Case cases[] = {
      {{"--help"}, 0, "F4, Alt+Down", ""},
      {{"-h"}, 0, "Usage: pulsewell", ""},
      {{"--version"}, 0, "pulsewell ", ""},
      {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
      {{"--version", "x"}, 2, "", "Usage: pulsewell"},
  };
  for (const Case& c : cases) {
    PlayerProcess process(runtimeDir.Path().string());
    ASSERT_TRUE(process.Start(true, {broken.Setting()}, c.arguments));
    int exitCode = -1;
    ASSERT_TRUE(process.WaitForExit(5000, &exitCode)) << c.arguments[0];
    EXPECT_EQ(exitCode, c.exitCode) << c.arguments[0];
    EXPECT_NE(process.StandardOutput().find(c.output), std::string::npos) << c.arguments[0];
    if (c.error[0] == 0) {
      EXPECT_EQ(process.StandardError(), "") << c.arguments[0];
    } else {
      EXPECT_NE(process.StandardError().find(c.error), std::string::npos)
          << process.StandardError();
      EXPECT_EQ(process.StandardError().find("broken.toml"), std::string::npos);
    }
  }
}

TEST_F(PlayerE2e, CtrlAOpensTheAboutBox) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  const Image main = screen;
  player->Key("ctrl+a");
  EXPECT_TRUE(player->WaitForScreen([&](const Image& s) { return DifferingShare(s, main) > 0.3; },
                                    kScreenTimeoutMs))
      << "no about box covered the main window";
}

TEST_F(PlayerE2e, TheHelpButtonOpensTheHelpPage) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  player->Tap(kHelp.CentreX(), kHelp.CentreY());
  // The help page is white text on the panel blue.
  EXPECT_TRUE(player->WaitForScreen([](const Image& s) { return ColourShare(s, 0, 98, 195) > 0.4; },
                                    kScreenTimeoutMs))
      << "no help page appeared";
  for (int waited = 0; waited < kScreenTimeoutMs && player->StandardOutput().empty();
       waited += kPollMs)
    SleepMs(kPollMs);
  EXPECT_EQ(player->StandardOutput(), "help pressed\n");
}

TEST_F(PlayerE2e, CtrlQQuitsWithCodeZeroWhilePlaying) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  ASSERT_NO_FATAL_FAILURE(TapPlay());
  player->Key("ctrl+q");
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(2000, &exitCode)) << "Ctrl+Q did not end the player";
  EXPECT_EQ(exitCode, 0);
}

// A sound server that no longer answers (frozen) holds the audio thread in its connection;
// quit still ends the player, leaving that thread behind with one line saying so.
TEST_F(PlayerE2e, CtrlQQuitsWhileTheSoundServerDoesNotAnswer) {
  const char* pulse = std::getenv("PULSEWELL_PRIVATE_PULSE");
  ASSERT_NE(pulse, nullptr) << "run under scripts/with-services";
  ASSERT_EQ(std::system((std::string(pulse) + " stop").c_str()), 0);
  struct Thaw {
    std::string script;
    ~Thaw() { std::system((script + " cont").c_str()); }
  } thaw{pulse};
  // SDL's connection waits for the frozen server for ever: the quit leaves the audio thread.
  ASSERT_NO_FATAL_FAILURE(StartPlayer({"PULSEWELL_AUDIO=sdl"}));
  player->Key("ctrl+q");
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(10000, &exitCode)) << "Ctrl+Q did not end the player";
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(player->StandardError().find("thread does not stop"), std::string::npos)
      << player->StandardError();
}

// The default pulse sink's start waits for the frozen server only for a while.
TEST_F(PlayerE2e, CtrlQQuitsWhileTheSoundServerDoesNotAnswerOnThePulseSink) {
  const char* pulse = std::getenv("PULSEWELL_PRIVATE_PULSE");
  ASSERT_NE(pulse, nullptr) << "run under scripts/with-services";
  ASSERT_EQ(std::system((std::string(pulse) + " stop").c_str()), 0);
  struct Thaw {
    std::string script;
    ~Thaw() { std::system((script + " cont").c_str()); }
  } thaw{pulse};
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  player->Key("ctrl+q");
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(10000, &exitCode)) << "Ctrl+Q did not end the player";
  EXPECT_EQ(exitCode, 0) << player->StandardError();
  // Quit gives up on an audio thread that does not stop, so the code alone cannot tell: the
  // sink's own start must have given up, leaving no thread behind.
  EXPECT_EQ(player->StandardError().find("thread does not stop"), std::string::npos)
      << player->StandardError();
}

// The server drops the player's connection (as at a logout): it ends with one line, not
// hanging in exit handlers that wait on its own still-working threads.
TEST_F(PlayerE2e, LosingTheDisplayWhilePlayingSaysSoAndExitsWithOne) {
  ASSERT_NO_FATAL_FAILURE(StartPlayer());
  ASSERT_NO_FATAL_FAILURE(TapPlay());
  ASSERT_EQ(RunCommand({"xkill", "-id", player->WindowId()}), 0);
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(5000, &exitCode)) << "the player outlived its display";
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(player->StandardError().find("pulsewell: the connection to the display was lost\n"),
            std::string::npos)
      << player->StandardError();
}

TEST_F(PlayerE2e, WithoutADisplayItSaysSoAndExitsWithOne) {
  ASSERT_TRUE(player->Start(/*unsetDisplay=*/true));
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(5000, &exitCode));
  EXPECT_EQ(exitCode, 1);
  const std::string error = player->StandardError();
  EXPECT_EQ(error.rfind("pulsewell: cannot open a display", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
}

}  // namespace
}  // namespace pulsewell::e2e
