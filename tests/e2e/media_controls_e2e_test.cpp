// The running player on the desktop's media controls, driven with playerctl (the client media
// keys and panels use) over the private session bus of scripts/with-services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/player_process.h"
#include "tests/support/background_command.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell::e2e {
namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kAnswerTimeoutMs = 6000;  // generous: the suite may share the machine

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Playerctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"playerctl", "--player=pulsewell"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string output;
  RunCommand(argv, &output);
  return Trimmed(output);
}

// Seconds as playerctl prints them; −1 for anything else.
double Seconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' ? value : -1.0;
}

// Polls until the client reads `expected`; the last answer goes to *last.
bool WaitForAnswer(const std::vector<std::string>& arguments, const std::string& expected,
                   std::string* last = nullptr) {
  for (int waited = 0;; waited += kPollMs) {
    const std::string answer = Playerctl(arguments);
    if (last) *last = answer;
    if (answer == expected) return true;
    if (waited >= kAnswerTimeoutMs) return false;
    SleepMs(kPollMs);
  }
}

class MediaControlsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      FAIL() << "needs a display and a session bus (run under scripts/with-services)";
    }
    player = std::make_unique<PlayerProcess>(runtimeDir.Path().string());
    ASSERT_TRUE(player->Start());
    ASSERT_TRUE(player->WaitForWindow(kStartTimeoutMs)) << player->StandardError();
    std::string status;
    ASSERT_TRUE(WaitForAnswer({"status"}, "Stopped", &status))
        << "the player is not on the bus: " << status;
    // A player of an earlier test may still be leaving the bus; the client must see ours alone.
    std::string players;
    for (int waited = 0; waited < kAnswerTimeoutMs; waited += kPollMs) {
      RunCommand({"playerctl", "--list-all"}, &players);
      if (Trimmed(players).find('\n') == std::string::npos) break;
      SleepMs(kPollMs);
    }
    ASSERT_EQ(Trimmed(players).find('\n'), std::string::npos) << players;
  }

  test::TemporaryDirectory runtimeDir{"pulsewell-e2e"};
  std::unique_ptr<PlayerProcess> player;
};

TEST_F(MediaControlsE2e, ShowsThePresetAsTheTrack) {
  EXPECT_EQ(Playerctl({"metadata", "xesam:title"}), "Accelerated Learning (30m)");
  EXPECT_EQ(Playerctl({"metadata", "mpris:length"}), "1800000000");
  EXPECT_EQ(Playerctl({"metadata", "mpris:trackid"}), "'/org/pulsewell/Track/0'");
  EXPECT_EQ(Playerctl({"metadata", "mpris:artUrl"}).rfind("file:///", 0), 0u);
  EXPECT_EQ(Playerctl({"volume"}), "0.500000");
  EXPECT_EQ(Playerctl({"position"}), "0.000000");
}

TEST_F(MediaControlsE2e, PlayPauseAndStopActAsTheButtons) {
  std::string last;
  Playerctl({"play"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
  // The elapsed time runs: wait for a whole second of it.
  for (int waited = 0; waited < kAnswerTimeoutMs && Seconds(Playerctl({"position"})) < 1.0;
       waited += kPollMs)
    SleepMs(kPollMs);
  ASSERT_GE(Seconds(Playerctl({"position"})), 1.0);

  Playerctl({"pause"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Paused", &last)) << last;
  const std::string held = Playerctl({"position"});
  Playerctl({"play-pause"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
  EXPECT_GE(Seconds(Playerctl({"position"})), Seconds(held));

  Playerctl({"stop"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Stopped", &last)) << last;
  EXPECT_TRUE(WaitForAnswer({"position"}, "0.000000", &last)) << last;
  // Stop leaves the play button as the stop button does: the next play plays.
  Playerctl({"play"});
  EXPECT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
}

TEST_F(MediaControlsE2e, NextAndPreviousChooseTheNeighbouringPreset) {
  std::string last;
  Playerctl({"previous"});  // nothing before the first
  Playerctl({"next"});
  ASSERT_TRUE(WaitForAnswer({"metadata", "xesam:title"}, "Intense Learning (45m)", &last)) << last;
  EXPECT_EQ(Playerctl({"metadata", "mpris:length"}), "2700000000");
  Playerctl({"play"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
  // Choosing a preset stops the run, as the list does.
  Playerctl({"next"});
  ASSERT_TRUE(WaitForAnswer({"metadata", "xesam:title"}, "Gentle Focus (15m)", &last)) << last;
  EXPECT_TRUE(WaitForAnswer({"status"}, "Stopped", &last)) << last;
  Playerctl({"previous"});
  EXPECT_TRUE(WaitForAnswer({"metadata", "xesam:title"}, "Intense Learning (45m)", &last)) << last;
}

// Polls until the sound server lists the player's stream with `property`.
bool StreamListed(const std::string& property, std::string* listing) {
  for (int waited = 0;; waited += kPollMs) {
    RunCommand({"pactl", "list", "sink-inputs"}, listing);
    if (listing->find(property) != std::string::npos) return true;
    if (waited >= kAnswerTimeoutMs) return false;
    SleepMs(kPollMs);
  }
}

// The desktop's sound settings list the stream as the player's, named after the preset.
TEST_F(MediaControlsE2e, TheSoundStreamIsNamedAfterThePlayerAndThePreset) {
  std::string last;
  Playerctl({"play"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
  std::string listing;
  ASSERT_TRUE(StreamListed("media.name = \"Accelerated Learning (30m)\"", &listing)) << listing;
  EXPECT_NE(listing.find("application.name = \"Pulsewell\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("application.id = \"pulsewell\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("application.icon_name = \"pulsewell\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("media.role = \"music\""), std::string::npos) << listing;
  Playerctl({"next"});
  ASSERT_TRUE(WaitForAnswer({"metadata", "xesam:title"}, "Intense Learning (45m)", &last)) << last;
  Playerctl({"play"});
  EXPECT_TRUE(StreamListed("media.name = \"Intense Learning (45m)\"", &listing)) << listing;
}

TEST_F(MediaControlsE2e, VolumeLandsOnTheFivePercentSteps) {
  struct Case {
    const char* asked;
    const char* read;
  };
  const Case cases[] = {{"0.72", "0.700000"},
                        {"0.73", "0.750000"},
                        {"1.5", "1.000000"},
                        {"0.0", "0.000000"},
                        {"0.26", "0.250000"}};
  for (const Case& c : cases) {
    Playerctl({"volume", c.asked});
    std::string last;
    EXPECT_TRUE(WaitForAnswer({"volume"}, c.read, &last)) << c.asked << " read " << last;
  }
}

TEST_F(MediaControlsE2e, AnnouncesStateAndVolumeChanges) {
  test::BackgroundCommand monitor;
  ASSERT_TRUE(monitor.Start({"dbus-monitor", "--session",
                             "type='signal',interface='org.freedesktop.DBus.Properties',"
                             "member='PropertiesChanged',path='/org/mpris/MediaPlayer2'"},
                            runtimeDir.Path().string() + "/monitor.txt"));
  // dbus-monitor is listening once it has reported its own name being taken.
  for (int waited = 0; waited < kAnswerTimeoutMs && monitor.Output().empty(); waited += kPollMs)
    SleepMs(kPollMs);
  Playerctl({"play"});
  Playerctl({"volume", "0.3"});
  auto seen = [&](const std::string& text) {
    return monitor.Output().find(text) != std::string::npos;
  };
  for (int waited = 0; waited < kAnswerTimeoutMs && !(seen("\"Playing\"") && seen("double 0.3"));
       waited += kPollMs)
    SleepMs(kPollMs);
  EXPECT_TRUE(seen("string \"PlaybackStatus\"") && seen("\"Playing\"")) << monitor.Output();
  EXPECT_TRUE(seen("string \"Volume\"") && seen("double 0.3")) << monitor.Output();
}

// Seek moves by an offset (before the start is the start), SetPosition to a place in the
// current track; another track's id or a place outside the track is ignored; each move is
// announced with Seeked; a seek past the end ends the session.
TEST_F(MediaControlsE2e, SeekAndSetPositionMoveTheSession) {
  EXPECT_EQ(Playerctl({"metadata", "mpris:length"}), "1800000000");
  std::string answer;
  RunCommand({"busctl", "--user", "get-property", "org.mpris.MediaPlayer2.pulsewell",
              "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "CanSeek"},
             &answer);
  EXPECT_EQ(Trimmed(answer), "b true");
  test::BackgroundCommand monitor;
  ASSERT_TRUE(monitor.Start({"dbus-monitor", "--session",
                             "type='signal',interface='org.mpris.MediaPlayer2.Player',"
                             "member='Seeked'"},
                            runtimeDir.Path().string() + "/seeked.txt"));
  for (int waited = 0; waited < kAnswerTimeoutMs && monitor.Output().empty(); waited += kPollMs)
    SleepMs(kPollMs);
  std::string last;
  Playerctl({"play"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
  // Polls the position until it lies in [low, high).
  const auto positionWithin = [&](double low, double high) {
    double at = -1.0;
    for (int waited = 0; waited < kAnswerTimeoutMs; waited += kPollMs) {
      at = Seconds(Playerctl({"position"}));
      if (at >= low && at < high) return true;
      SleepMs(kPollMs);
    }
    ADD_FAILURE() << "position " << at << " not in [" << low << ", " << high << ")";
    return false;
  };
  const auto setPosition = [&](const std::string& track, const std::string& us) {
    return RunCommand({"dbus-send", "--session", "--print-reply",
                       "--dest=org.mpris.MediaPlayer2.pulsewell", "/org/mpris/MediaPlayer2",
                       "org.mpris.MediaPlayer2.Player.SetPosition", "objpath:" + track,
                       "int64:" + us});
  };
  ASSERT_EQ(setPosition("/org/pulsewell/Track/0", "600000000"), 0);
  positionWithin(600.0, 610.0);
  Playerctl({"position", "30-"});  // Seek by −30 s
  positionWithin(570.0, 580.0);
  for (const auto& [track, us] :
       std::vector<std::pair<std::string, std::string>>{{"/org/pulsewell/Track/1", "100000000"},
                                                        {"/org/pulsewell/Track/0", "-1"},
                                                        {"/org/pulsewell/Track/0", "1800000001"}}) {
    EXPECT_EQ(setPosition(track, us), 0) << track << " " << us;
  }
  positionWithin(570.0, 590.0);
  Playerctl({"position", "10000-"});
  positionWithin(0.0, 10.0);
  for (int waited = 0;
       waited < kAnswerTimeoutMs && monitor.Output().find("int64 0") == std::string::npos;
       waited += kPollMs)
    SleepMs(kPollMs);
  const std::string seen = monitor.Output();
  EXPECT_NE(seen.find("int64 600000000"), std::string::npos) << seen;
  EXPECT_NE(seen.find("int64 570000000"), std::string::npos) << seen;
  EXPECT_NE(seen.find("int64 0"), std::string::npos) << seen;
  Playerctl({"position", "5000+"});
  EXPECT_TRUE(WaitForAnswer({"status"}, "Stopped", &last)) << last;
  // Stopped, there is no run to move.
  ASSERT_EQ(setPosition("/org/pulsewell/Track/0", "600000000"), 0);
  EXPECT_EQ(Playerctl({"position"}), "0.000000");
}

// A flood of toggles from a bus client, sent without waiting for their replies: an even number
// leaves the state as it was, and no pause takes a step of the timeline.
TEST_F(MediaControlsE2e, AFloodOfPlayPauseLeavesTheStateAndTheTimeAsTheyWere) {
  std::string last;
  Playerctl({"play"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing", &last)) << last;
  for (int waited = 0; waited < kAnswerTimeoutMs && Seconds(Playerctl({"position"})) < 0.5;
       waited += kPollMs)
    SleepMs(kPollMs);
  Playerctl({"pause"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Paused", &last)) << last;
  const double held = Seconds(Playerctl({"position"}));
  const std::string call =
      "dbus-send --session --dest=org.mpris.MediaPlayer2.pulsewell /org/mpris/MediaPlayer2 "
      "org.mpris.MediaPlayer2.Player.PlayPause";
  ASSERT_EQ(RunCommand({"sh", "-c", "for i in $(seq 1000); do " + call + " || exit 1; done"}), 0);
  // A call with a reply, sent after all of them, returns once they have been handled.
  ASSERT_EQ(RunCommand({"dbus-send", "--session", "--print-reply",
                        "--dest=org.mpris.MediaPlayer2.pulsewell", "/org/mpris/MediaPlayer2",
                        "org.freedesktop.DBus.Properties.Get",
                        "string:org.mpris.MediaPlayer2.Player", "string:PlaybackStatus"},
                       &last),
            0);
  EXPECT_NE(last.find("Paused"), std::string::npos) << last;
  EXPECT_EQ(Playerctl({"status"}), "Paused");
  // Playing in between the toggles may hear a little; a step taken by each pause would be
  // 500 s.
  const double after = Seconds(Playerctl({"position"}));
  EXPECT_GE(after, held);
  EXPECT_LT(after - held, 5.0);
}

TEST_F(MediaControlsE2e, QuitEndsThePlayerAsCtrlQDoes) {
  ASSERT_EQ(RunCommand({"dbus-send", "--session", "--print-reply",
                        "--dest=org.mpris.MediaPlayer2.pulsewell", "/org/mpris/MediaPlayer2",
                        "org.mpris.MediaPlayer2.Quit"}),
            0);
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(kAnswerTimeoutMs, &exitCode));
  EXPECT_EQ(exitCode, 0);
}

// Freezes the private session bus (SIGSTOP) for the object's life: it takes connections but
// answers nothing.
class FrozenBus {
 public:
  FrozenBus() {
    const char* bus = std::getenv("PULSEWELL_PRIVATE_BUS");
    if (bus != nullptr) script = bus;
    frozen = !script.empty() && std::system((script + " stop").c_str()) == 0;
  }
  ~FrozenBus() {
    if (frozen) std::system((script + " cont").c_str());
  }
  bool Frozen() const { return frozen; }

 private:
  std::string script;
  bool frozen = false;
};

// A bus that stops answering holds nothing of the player: giving up the name and everything
// else on the bus go out without waiting for an answer.
TEST_F(MediaControlsE2e, QuitDoesNotWaitForABusThatStoppedAnswering) {
  Playerctl({"play"});
  ASSERT_TRUE(WaitForAnswer({"status"}, "Playing"));
  FrozenBus frozen;
  ASSERT_TRUE(frozen.Frozen()) << "run under scripts/with-services";
  player->Key("ctrl+q");
  int exitCode = -1;
  // The bus's own timeout for a call is 25 s.
  ASSERT_TRUE(player->WaitForExit(kAnswerTimeoutMs, &exitCode)) << "quit waited on the bus";
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(player->StandardError(), "");
}

// A bus frozen before the start: SDL's own D-Bus start would wait on it for ever. The player
// comes up without the bus, says why with PULSEWELL_DEBUG=1, plays and quits at once.
TEST(MediaControlsOnAFrozenBus, ThePlayerStartsWithoutItAndQuitsAtOnce) {
  if (!std::getenv("DISPLAY")) FAIL() << "needs a display (run under scripts/with-services)";
  FrozenBus frozen;
  ASSERT_TRUE(frozen.Frozen()) << "run under scripts/with-services";
  test::TemporaryDirectory runtimeDir{"pulsewell-e2e"};
  PlayerProcess player(runtimeDir.Path().string());
  ASSERT_TRUE(player.Start(false, {"PULSEWELL_DEBUG=1", "PULSEWELL_AUDIO=null"}));
  ASSERT_TRUE(player.WaitForWindow(kStartTimeoutMs)) << player.StandardError();
  ASSERT_TRUE(player.WaitForScreen(
      [](const Image& screen) { return ColourShare(screen, 0, 0, 0, 8) < 0.5; }, kAnswerTimeoutMs));
  player.Key("space");
  player.Key("ctrl+q");
  int exitCode = -1;
  ASSERT_TRUE(player.WaitForExit(kAnswerTimeoutMs, &exitCode)) << player.StandardError();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(player.StandardError(),
            "pulsewell: the session bus does not answer (waited 1000 ms): the desktop's media "
            "controls and notifications are off\n");
}

// Without a session bus the player runs as before; PULSEWELL_DEBUG=1 has it say why in a line.
TEST(MediaControlsWithoutABus, ThePlayerRunsAndOnlyTheDebugLineTellsWhy) {
  if (!std::getenv("DISPLAY")) FAIL() << "needs a display (run under scripts/with-services)";
  for (const bool debug : {false, true}) {
    test::TemporaryDirectory runtimeDir{"pulsewell-e2e"};
    PlayerProcess player(runtimeDir.Path().string());
    std::vector<std::string> environment{"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    if (debug) environment.push_back("PULSEWELL_DEBUG=1");
    ASSERT_TRUE(player.Start(false, environment));
    ASSERT_TRUE(player.WaitForWindow(kStartTimeoutMs)) << player.StandardError();
    // The first paint comes from the message loop, after the bus was tried.
    ASSERT_TRUE(player.WaitForScreen(
        [](const Image& screen) { return ColourShare(screen, 0, 0, 0, 8) < 0.5; },
        kAnswerTimeoutMs));
    for (int waited = 0; debug && waited < kAnswerTimeoutMs && player.StandardError().empty();
         waited += kPollMs)
      SleepMs(kPollMs);
    EXPECT_EQ(player.StandardError(),
              debug ? "pulsewell: no session bus (No such file or directory): the desktop's media "
                      "controls and notifications are off\n"
                    : "");
    EXPECT_TRUE(player.Running());
  }
}

}  // namespace
}  // namespace pulsewell::e2e
