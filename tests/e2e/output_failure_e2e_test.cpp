// A sound output that cannot start: the player says why on standard error and shows it on the
// desktop (a notification where a notification service runs, a message box otherwise), then
// ends with code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "tests/e2e/player_process.h"
#include "tests/support/fake_notification_service.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell::e2e {
namespace {

constexpr int kExitTimeoutMs = 8000;  // the notification calls may wait up to 1 s
const std::vector<std::string> kNoSuchSink{"PULSEWELL_AUDIO=no-such-sink"};
constexpr char kLine[] =
    "pulsewell: the sound output could not start: PULSEWELL_AUDIO=no-such-sink is not pulse, "
    "pulse:SINK, sdl, null or file:PATH\n";

struct Placed {
  long id = 0;
  int width = 0, height = 0, x = 0, y = 0;
};

// Top-level windows named "Pulsewell", from xwininfo's tree.
std::vector<Placed> WindowsNamedPulsewell() {
  std::string tree;
  RunCommand({"xwininfo", "-root", "-tree"}, &tree);
  std::vector<Placed> found;
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);) {
    const size_t name = line.find("\"Pulsewell\":");
    if (name == std::string::npos) continue;
    Placed p;
    p.id = std::strtol(line.c_str(), nullptr, 16);
    if (std::sscanf(line.c_str() + line.find(')', name) + 1, " %dx%d+%d+%d", &p.width, &p.height,
                    &p.x, &p.y) == 4)
      found.push_back(p);
  }
  return found;
}

class OutputFailureE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      FAIL() << "needs a display and a session bus (run under scripts/with-services)";
    }
    player = std::make_unique<PlayerProcess>(runtimeDir.Path().string());
  }

  test::TemporaryDirectory runtimeDir{"pulsewell-e2e"};
  std::unique_ptr<PlayerProcess> player;
};

TEST_F(OutputFailureE2e, SaysWhyAndNotifiesTheDesktopThenExitsWithOne) {
  test::FakeNotificationService service;
  std::string why;
  ASSERT_TRUE(service.Start(&why)) << why;
  ASSERT_TRUE(player->Start(false, kNoSuchSink));
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(kExitTimeoutMs, &exitCode));
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(player->StandardError(), kLine);
  const auto shown = service.ShownSoFar();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "The sound output could not start");
  EXPECT_EQ(shown[0].body,
            "PULSEWELL_AUDIO=no-such-sink is not pulse, pulse:SINK, sdl, null or file:PATH");
}

TEST_F(OutputFailureE2e, WithoutANotificationServiceAMessageBoxSaysItUntilClosed) {
  ASSERT_TRUE(player->Start(false, kNoSuchSink));
  ASSERT_TRUE(player->WaitForWindow(kExitTimeoutMs)) << player->StandardError();
  // The box is the window of that name that is not the player's 240×320 one.
  Placed box;
  for (int waited = 0; waited < kExitTimeoutMs && box.id == 0; waited += kPollMs) {
    for (const Placed& p : WindowsNamedPulsewell()) {
      if (p.id != std::stol(player->WindowId())) box = p;
    }
    if (box.id == 0) SleepMs(kPollMs);
  }
  ASSERT_NE(box.id, 0) << "no message box appeared";
  EXPECT_TRUE(player->Running()) << "the player waits for the box to be closed";
  EXPECT_EQ(player->StandardError(), kLine);
  // Enter presses the box's OK button.
  RunCommand({"xdotool", "windowfocus", "--sync", std::to_string(box.id)});
  RunCommand({"xdotool", "key", "Return"});
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(kExitTimeoutMs, &exitCode));
  EXPECT_EQ(exitCode, 1);
}

// Quit while the box is still shown: the run failed all the same, and the box's process
// (SDL forks one on X11) does not keep the instance lock from the next start.
TEST_F(OutputFailureE2e, QuitWhileTheMessageBoxIsShownExitsWithOneAndFreesTheLock) {
  ASSERT_TRUE(player->Start(false, kNoSuchSink));
  ASSERT_TRUE(player->WaitForWindow(kExitTimeoutMs)) << player->StandardError();
  size_t shown = 0;
  for (int waited = 0; waited < kExitTimeoutMs && shown < 2; waited += kPollMs) {
    shown = WindowsNamedPulsewell().size();
    if (shown < 2) SleepMs(kPollMs);
  }
  ASSERT_EQ(shown, 2u) << "no message box appeared";
  player->Signal(SIGTERM);
  int exitCode = -1;
  ASSERT_TRUE(player->WaitForExit(kExitTimeoutMs, &exitCode));
  EXPECT_EQ(exitCode, 1);
  // The audio thread, which shows the box, is not waited for.
  EXPECT_EQ(player->StandardError(), kLine);

  PlayerProcess next(runtimeDir.Path().string());
  ASSERT_TRUE(next.Start(false, {"PULSEWELL_AUDIO=null"}));
  EXPECT_TRUE(next.WaitForWindow(kExitTimeoutMs)) << next.StandardError();
  next.Signal(SIGTERM);
  EXPECT_TRUE(next.WaitForExit(kExitTimeoutMs, &exitCode));
  EXPECT_EQ(exitCode, 0);
  // The orphaned box is left to the user; close it so the display is clean for other tests.
  for (const Placed& p : WindowsNamedPulsewell()) {
    RunCommand({"xdotool", "windowfocus", "--sync", std::to_string(p.id)});
    RunCommand({"xdotool", "key", "Return"});
  }
}

}  // namespace
}  // namespace pulsewell::e2e
