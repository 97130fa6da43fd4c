// The whole program in one process on the offscreen display and the null sink: start-up,
// playing, and a quit that stops and joins every worker before the teardown; and a start
// that finds another instance and creates nothing.
#include "app/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host/host.h"
#include "platform/host/single_instance.h"
#include "platform/host/testing/host_driver.h"
#include "platform/message/message.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "platform/wave/wave_layer.h"
#include "platform/wave/wave_mixer.h"
#include "tests/support/background_command.h"
#include "tests/support/fake_notification_service.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/wait_until.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

class Application : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(runtime.Path().empty());
    setenv("PULSEWELL_AUDIO", "null", 1);
    instance = GetModuleHandle(nullptr);
    RegisterResources(instance);
    ASSERT_TRUE(HostInit()) << HostError();
    objects = std::make_unique<ProgramObjects>();
  }
  void TearDown() override {
    objects.reset();
    ClearQuit();
    HostShutdown();
  }
  test::PrivateRuntimeDirectory runtime{"pulsewell-app-test"};
  HINSTANCE instance = nullptr;
  std::unique_ptr<ProgramObjects> objects;
};

// What the scripted user saw, filled in by the timer callback inside the message loop.
struct Observed {
  int ticks = 0;
  bool playing = false;
  bool generatorRunning = false;
};
Observed observed;

// Taps play on the first tick, quits once the sequencer has taken a few steps.
void ScriptedUser(HWND, UINT, UINT_PTR, uint32_t) {
  ++observed.ticks;
  if (observed.ticks == 1) HostTap(91, 256);
  if (observed.ticks == 1 || ProgramPlayer().ElapsedSeconds() < 1) return;
  observed.playing = ProgramPlayer().State() == Playing;
  observed.generatorRunning = ProgramGenerator().IsRunning();
  PostMessage(MainWindow(), WM_COMMAND, CmdQuit, 0);
}

TEST_F(Application, QuitWhilePlayingJoinsTheWorkersAndReturnsZero) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ScriptedUser);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(observed.playing);
  EXPECT_TRUE(observed.generatorRunning);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(MainWindow(), nullptr);
}

// The desktop's keys, one a tick, each followed by what the window and the player show.
struct KeyStep {
  UINT key;
  PlayState state;
  int showsPause;
  int32_t volume;
  int repeats = 0;
};
// Held keys (repeats > 0): the volume keys step with each auto-repeat, Space flips once.
constexpr KeyStep kKeySteps[] = {
    {VK_SPACE, Playing, 1, 50},        {VK_OEM_PLUS, Playing, 1, 55},
    {VK_ADD, Playing, 1, 60},          {VK_OEM_MINUS, Playing, 1, 55},
    {VK_SUBTRACT, Playing, 1, 50},     {VK_SPACE, Paused, 0, 50},
    {VK_SPACE, Playing, 1, 50},        {VK_SPACE, Paused, 0, 50, 3},
    {VK_OEM_PLUS, Paused, 0, 65, 2},   {VK_SPACE, Playing, 1, 65, 4},
    {VK_OEM_MINUS, Playing, 1, 0, 20},
};
constexpr int kKeyStepCount = static_cast<int>(sizeof kKeySteps / sizeof kKeySteps[0]);
struct KeySeen {
  PlayState state;
  int showsPause;
  int32_t volume;
};
std::vector<KeySeen> keysSeen;
int keyTick = 0;

// Tick 0 stops whatever an earlier test left playing; tick n records what key n − 1 did and
// presses key n; then quits.
void KeyboardUser(HWND, UINT, UINT_PTR, uint32_t) {
  const int tick = keyTick++;
  if (tick == 0) {
    ProgramPlayer().Stop();
    ResetPlayButton();
    ProgramPlayer().SetVolume(50);
  } else if (tick <= kKeyStepCount) {
    keysSeen.push_back(
        {ProgramPlayer().State(), PlayShowsPause(), ProgramPlayer().VolumePercent()});
  }
  if (tick < kKeyStepCount) HostKeyHeld(kKeySteps[tick].key, false, kKeySteps[tick].repeats);
  if (tick == kKeyStepCount) PostMessage(MainWindow(), WM_COMMAND, CmdQuit, 0);
}

TEST_F(Application, SpacePlaysAndPausesAndPlusAndMinusStepTheVolume) {
  keysSeen.clear();
  keyTick = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, KeyboardUser);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  KillTimer(nullptr, timer);
  ASSERT_EQ(keysSeen.size(), static_cast<size_t>(kKeyStepCount));
  for (int i = 0; i < kKeyStepCount; ++i) {
    const KeyStep& step = kKeySteps[i];
    const KeySeen& seen = keysSeen[static_cast<size_t>(i)];
    EXPECT_EQ(seen.state, step.state) << "after key " << i;
    EXPECT_EQ(seen.showsPause, step.showsPause) << "after key " << i;
    EXPECT_EQ(seen.volume, step.volume) << "after key " << i;
  }
}

using ::pulsewell::test::WaitUntil;

constexpr int kPowerSleep10 = 7;

// The tone stream's device (the only one: the preset has no cues) has its whole ring queued.
bool RingQueued() {
  wave_detail::Layer& layer = wave_detail::TheLayer();
  std::lock_guard lock(layer.mutex);
  return !layer.devices.empty() && layer.devices.front()->queue.Size() == 10;
}

// Plays "Power Sleep (10m)" and stops it; plays it again and listens (pulls the manual mixer,
// a whole ring at a time, as fast as it is filled) until the run reaches its end (the preset as
// it is); then quits once the notice is shown, so a loaded machine cannot have the quit's
// bounded close cut it.
test::FakeNotificationService* sessionNotices = nullptr;
void SessionUser(HWND, UINT, UINT_PTR id, uint32_t) {
  KillTimer(nullptr, id);
  HWND window = MainWindow();
  SequencePlayer& player = ProgramPlayer();
  std::vector<int16_t> heard(2 * 20480);
  // A ring is never whole at the run's end, where the stream waits for the last frame heard.
  const auto listen = [&] {
    for (int spin = 0; spin < 2000 && !RingQueued(); ++spin) std::this_thread::yield();
    PullMixer(heard.data(), 20480);
  };
  player.Stop();
  ResetPlayButton();
  ChoosePreset(window, kPowerSleep10);
  PressPlayButton(window);
  EXPECT_TRUE(WaitUntil([&] {
    listen();
    return player.ElapsedMs() > 0;
  }));
  PressStopButton(window);
  EXPECT_TRUE(WaitUntil([&] { return player.State() == Stopped; }));
  PressPlayButton(window);
  while (player.State() == Playing) {
    listen();
    std::this_thread::yield();
  }
  EXPECT_TRUE(WaitUntil([] { return !sessionNotices->ShownSoFar().empty(); }));
  PostMessage(window, WM_COMMAND, CmdQuit, 0);
}

TEST_F(Application, ARunThatReachesItsEndIsAnnouncedOnTheDesktop) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  test::FakeNotificationService service;
  std::string why;
  ASSERT_TRUE(service.Start(&why)) << why;
  test::BackgroundCommand monitor;
  ASSERT_TRUE(monitor.Start(
      {"dbus-monitor", "--session", "type='method_call',interface='org.freedesktop.Notifications'"},
      runtime.Path() + "/monitor.txt"));
  // dbus-monitor is listening once it has reported its own name.
  ASSERT_TRUE(WaitUntil([&] { return !monitor.Output().empty(); }));

  UseManualMixer();
  sessionNotices = &service;
  ASSERT_NE(SetTimer(nullptr, 0, 50, SessionUser), 0u);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);

  ASSERT_TRUE(WaitUntil([&] { return !service.ShownSoFar().empty(); }));
  const std::vector<test::FakeNotificationService::Shown> shown = service.ShownSoFar();
  ASSERT_EQ(shown.size(), 1u) << "the stopped run is not announced";
  EXPECT_EQ(shown[0].appName, "Pulsewell");
  EXPECT_EQ(shown[0].summary, "Session complete");
  EXPECT_EQ(shown[0].body, "Power Sleep (10m)");
  ASSERT_TRUE(WaitUntil([&] {
    return monitor.Output().find("string \"Session complete\"") != std::string::npos;
  })) << monitor.Output();
  EXPECT_NE(monitor.Output().find("member=Notify"), std::string::npos);
}

// F4 and Alt+Down open the preset list (Escape closes it); T cycles the sleep timer.
std::vector<int> listKeysSeen;
int listTick = 0;
void ListKeysUser(HWND, UINT, UINT_PTR id, uint32_t) {
  HWND list = GetDlgItem(MainWindow(), CmdPresetList);
  const int tick = listTick++;
  if (tick > 0 && tick <= 3) {
    listKeysSeen.push_back(static_cast<int>(SendMessage(list, CB_GETDROPPEDSTATE, 0, 0)));
    HostKeyPress(VK_ESCAPE, false);
  }
  if (tick == 0) HostKeyPress(VK_F4, false);
  if (tick == 1) HostKeyPress(VK_DOWN, false, true);
  if (tick == 2) HostKeyPress('T', false);
  if (tick == 4) {
    listKeysSeen.push_back(SleepTimerMinutes());
    for (int i = 0; i < 5; ++i) HostKeyPress('T', false);
  }
  if (tick == 5) {
    listKeysSeen.push_back(SleepTimerMinutes());
    KillTimer(nullptr, id);
    PostMessage(MainWindow(), WM_COMMAND, CmdQuit, 0);
  }
}

TEST_F(Application, F4AndAltDownOpenThePresetListAndTCyclesTheSleepTimer) {
  ASSERT_NE(SetTimer(nullptr, 0, 50, ListKeysUser), 0u);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  EXPECT_EQ(listKeysSeen, (std::vector<int>{1, 1, 0, 15, 0}));
}

// Left and Right move the run 30 s back and on, Home to its start; before the start is the
// start, and past the end the session ends as at its end. Nothing is pulled from the mixer,
// so the elapsed time moves only by the keys.
std::vector<uint32_t> seekKeysSeen;
int seekTick = 0;
void SeekKeysUser(HWND, UINT, UINT_PTR id, uint32_t) {
  SequencePlayer& player = ProgramPlayer();
  const int tick = seekTick++;
  // One reading of the state: the run's end may come between two.
  const bool stopped = player.State() == Stopped;
  if (tick > 0) seekKeysSeen.push_back(stopped ? 9999999u : player.ElapsedMs());
  const UINT keys[] = {VK_RIGHT, VK_RIGHT, VK_LEFT, VK_HOME, VK_LEFT, VK_RIGHT};
  if (tick == 0) {
    ChoosePreset(MainWindow(), kPowerSleep10);
    PressPlayButton(MainWindow());
  }
  if (tick < 6) {
    HostKeyPress(keys[tick], false);
  } else if (tick == 7) {
    // Twenty steps of 30 s reach the end of the ten minutes.
    for (int i = 0; i < 20; ++i) HostKeyPress(VK_RIGHT, false);
  } else if (tick == 8) {
    if (!stopped) {
      --seekTick;  // the run's end is the sequencer's: wait for it
      seekKeysSeen.pop_back();
      return;
    }
    KillTimer(nullptr, id);
    PostMessage(MainWindow(), WM_COMMAND, CmdQuit, 0);
  }
}

TEST_F(Application, LeftRightAndHomeSeek) {
  UseManualMixer();
  ASSERT_NE(SetTimer(nullptr, 0, 50, SeekKeysUser), 0u);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  EXPECT_EQ(seekKeysSeen,
            (std::vector<uint32_t>{30000, 60000, 30000, 0, 0, 30000, 30000, 9999999}));
}

// A broken preset file is told through the notification service at the start, and again
// after a second start has the folder read anew.
void ReloadingUser(HWND, UINT, UINT_PTR id, uint32_t) {
  KillTimer(nullptr, id);
  ReloadPresets(MainWindow());
  PostMessage(MainWindow(), WM_COMMAND, CmdQuit, 0);
}

class ApplicationWithABrokenPreset : public Application {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(config.Path() / "pulsewell" / "presets");
    std::ofstream(config.Path() / "pulsewell" / "presets" / "broken.toml") << "name = \"B\"\n";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    Application::SetUp();
  }
  test::TemporaryDirectory config{"pulsewell-broken-config"};
};

TEST_F(ApplicationWithABrokenPreset, IsToldOnTheDesktopAtEachReading) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  test::FakeNotificationService service;
  std::string why;
  ASSERT_TRUE(service.Start(&why)) << why;
  ASSERT_NE(SetTimer(nullptr, 0, 50, ReloadingUser), 0u);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  ASSERT_TRUE(WaitUntil([&] { return service.ShownSoFar().size() >= 2; }));
  for (const auto& shown : service.ShownSoFar()) {
    EXPECT_EQ(shown.summary, "A preset file was left out");
    EXPECT_NE(shown.body.find("broken.toml:1:1: no [[segment]]"), std::string::npos) << shown.body;
  }
}

TEST_F(Application, AStartWhileAnotherRunsCreatesNothingAndReturnsZero) {
  ASSERT_EQ(CreateInstanceLock(kInstanceLockName, nullptr), INSTANCE_FIRST);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_EQ(FindWindow(L"PULSEWELL", L"Pulsewell"), nullptr);
  EXPECT_FALSE(QuitRequested());
}

}  // namespace
}  // namespace pulsewell
