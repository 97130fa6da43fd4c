// The whole program in one process on the offscreen display and the null sink: start-up,
// playing, and a quit that stops and joins every worker before the teardown; and a start
// that finds another instance and creates nothing.
#include "app/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host/host.h"
#include "platform/host/single_instance.h"
#include "platform/host/testing/host_driver.h"
#include "platform/message/message.h"
#include "platform/system/system.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "tests/support/temporary_directory.h"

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
  }
  void TearDown() override {
    TearDownApplication();
    ClearQuit();
    HostShutdown();
  }
  test::PrivateRuntimeDirectory runtime{"pulsewell-app-test"};
  HINSTANCE instance = nullptr;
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
};
constexpr KeyStep kKeySteps[] = {
    {VK_SPACE, Playing, 1, 50},     {VK_OEM_PLUS, Playing, 1, 55}, {VK_ADD, Playing, 1, 60},
    {VK_OEM_MINUS, Playing, 1, 55}, {VK_SUBTRACT, Playing, 1, 50}, {VK_SPACE, Paused, 0, 50},
    {VK_SPACE, Playing, 1, 50},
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
  if (tick < kKeyStepCount) HostKeyPress(kKeySteps[tick].key, false);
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

TEST_F(Application, AStartWhileAnotherRunsCreatesNothingAndReturnsZero) {
  ASSERT_EQ(CreateInstanceLock(kInstanceLockName, nullptr), INSTANCE_FIRST);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_EQ(FindWindow(L"PULSEWELL", L"Pulsewell"), nullptr);
  EXPECT_FALSE(QuitRequested());
}

}  // namespace
}  // namespace pulsewell
