// The whole program in one process on the offscreen display and the null sink: start-up,
// playing, and a quit that stops and joins every worker before the teardown; and a start
// that finds another instance and creates nothing.
#include "app/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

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

TEST_F(Application, AStartWhileAnotherRunsCreatesNothingAndReturnsZero) {
  ASSERT_EQ(CreateInstanceLock(kInstanceLockName, nullptr), INSTANCE_FIRST);
  EXPECT_EQ(RunApplication(instance, nullptr, L"", SW_SHOW), 0);
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_EQ(FindWindow(L"PULSEWELL", L"Pulsewell"), nullptr);
  EXPECT_FALSE(QuitRequested());
}

}  // namespace
}  // namespace pulsewell
