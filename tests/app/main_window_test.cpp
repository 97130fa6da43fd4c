// The main window on the offscreen display: its status texts, the play button's two looks
// under real taps, the commands reaching the player, the preset list, the cross-thread reset
// of the play button, a second window refused, and the end of the window.
#include "app/main_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/media_controls.h"
#include "app/remembered_settings.h"
#include "app/resources.h"
#include "platform/host/host.h"
#include "platform/host/media_session.h"
#include "platform/host/single_instance.h"
#include "platform/host/testing/host_driver.h"
#include "platform/system/system.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "presets/preset_catalogue.h"
#include "tests/support/temporary_directory.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

// Holds the inputs of one call and the three texts expected from it. Whether time left is wanted
// has no field of its own: a leading minus in timeText says so.
struct StatusCase {
  int32_t volume;
  double beatHz;
  uint32_t minutes, seconds;
  const wchar_t* volumeText;
  const wchar_t* beatText;
  const wchar_t* timeText;
};

// Volume is padded to two digits (5 gives 05%), and the beat loses decimals as its number grows:
// 99.99, then 140.0, then 1234. A minus sign takes up a place too, so -12.5 keeps one decimal.
TEST(MainWindowStatus, FormatsEachFieldAsShown) {
  const StatusCase cases[] = {
      {50, 0.0, 0, 0, L"50%", L"0.00 Hz", L"00:00"},
      {5, 12.5, 1, 1, L"05%", L"12.50 Hz", L"01:01"},
      {0, 4.5, 45, 0, L"00%", L"4.50 Hz", L"45:00"},
      {100, 15.0, 10, 59, L"100%", L"15.00 Hz", L"10:59"},
      {50, 0.0, 27, 41, L"50%", L"0.00 Hz", L"-27:41"},
      {50, 0.0, 0, 0, L"50%", L"0.00 Hz", L"-00:00"},
      // A beat of 100 Hz or more keeps to the field's eight characters.
      {50, 99.99, 0, 0, L"50%", L"99.99 Hz", L"00:00"},
      {50, 140.0, 0, 0, L"50%", L"140.0 Hz", L"00:00"},
      {50, 1234.4, 0, 0, L"50%", L"1234 Hz", L"00:00"},
      {50, -12.5, 0, 0, L"50%", L"-12.5 Hz", L"00:00"},
  };
  for (const StatusCase& c : cases) {
    // The expected text supplies the flag, so 0:00 can be tested both as 00:00 and as -00:00.
    const bool left = c.timeText[0] == L'-';
    const StatusTexts texts = FormatStatusTexts(c.volume, c.beatHz, c.minutes, c.seconds, left);
    EXPECT_STREQ(texts.volume, c.volumeText);
    EXPECT_STREQ(texts.beat, c.beatText);
    EXPECT_STREQ(texts.time, c.timeText);
  }
}

// The countdown rounds up to whole seconds: 89001 ms is 89.001 s and shows as 1:30, and a single
// millisecond still shows 0:01. So it does not read 0:00 while time is left.
TEST(MainWindowStatus, TheSleepTimersTextsNameTheChoiceAndTheTimeLeft) {
  EXPECT_EQ(SleepTimerNotice(0), L"Sleep timer off");
  EXPECT_EQ(SleepTimerNotice(45), L"Sleep timer: 45 min");
  EXPECT_EQ(SleepTimerCountdown(900000), L"Sleep in 15:00");
  EXPECT_EQ(SleepTimerCountdown(89001), L"Sleep in 1:30");
  EXPECT_EQ(SleepTimerCountdown(1), L"Sleep in 0:01");
}

// Each length must be below its array's size in characters, which leaves room for the terminating
// null. The division by sizeof(wchar_t) matters because sizeof counts bytes.
TEST(MainWindowStatus, ATextTooLongForItsBufferIsCutNotOverrun) {
  const StatusTexts texts = FormatStatusTexts(1234567, 1e12, 123456, 7);
  EXPECT_LT(std::wcslen(texts.volume), sizeof texts.volume / sizeof(wchar_t));
  EXPECT_LT(std::wcslen(texts.beat), sizeof texts.beat / sizeof(wchar_t));
  EXPECT_LT(std::wcslen(texts.time), sizeof texts.time / sizeof(wchar_t));
}

// The fixture shares its name with the function that returns the window, and inside the tests the
// class name is found first. That is why the function is called as pulsewell::MainWindow() from
// here on.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime folder is a member and so exists before SetUp. A failed assertion here or below
    // skips the test body, but TearDown still runs and must cope with a window that was not
    // created.
    ASSERT_FALSE(runtime.Path().empty());
    instance = GetModuleHandle(nullptr);
    RegisterResources(instance);
    ASSERT_TRUE(HostInit()) << HostError();
    objects = std::make_unique<ProgramObjects>();
    ASSERT_TRUE(CreateMainWindow(instance, SW_SHOW));
    HostRunUntilIdle();
  }
  void TearDown() override {
    // One test closes the window itself, so it is destroyed here only if it still exists.
    if (IsWindow(pulsewell::MainWindow())) DestroyWindow(pulsewell::MainWindow());
    HostRunUntilIdle();
    // Taking down follows the setup in reverse: window, pending messages, lock, program objects,
    // host. The lock has to be free before the next test creates its window, since a second window
    // is refused while one runs.
    CloseInstanceLock();
    objects.reset();
    HostShutdown();
  }
  // Lets the host work through everything the tap set off, so that a check right after it sees the
  // finished result.
  void Tap(int x, int y) {
    HostTap(x, y);
    HostRunUntilIdle();
  }

  // A private lock folder: other tests may hold theirs at the same time.
  test::PrivateRuntimeDirectory runtime{"pulsewell-mainwin-test"};
  HINSTANCE instance = nullptr;
  std::unique_ptr<ProgramObjects> objects;
};

TEST_F(MainWindow, StartsShownWithItsChildrenAndHalfVolume) {
  HWND window = pulsewell::MainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ProgramPlayer().VolumePercent(), 50);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 240);
  EXPECT_EQ(client.bottom - client.top, 320);
  for (int id : {CmdPlayPause, CmdStop, CmdVolumeDown, CmdVolumeUp, CmdHelp, CmdPresetList}) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, id))) << id;
  }
  HWND list = GetDlgItem(window, CmdPresetList);
  EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), kPresetCount);
  EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
  // CB_GETLBTEXT is told no buffer size, so the array must hold the longest name and its
  // terminating null.
  wchar_t text[64] = {};
  SendMessage(list, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Light Meditation (15m)");
}

TEST_F(MainWindow, OnALandscapeScreenTheBandBeyondTheSkinIsThePanelColour) {
  HostRotateScreen();
  HostRunUntilIdle();
  const ScreenImage landscape = HostCaptureScreen();
  // A capture may have several pixels for each window pixel, so coordinates are multiplied by its
  // scale before a pixel is read.
  const int s = landscape.scale;
  ASSERT_EQ(landscape.width, 320 * s);
  // The skin is 240 pixels wide on a 320 by 240 screen, so the band runs from column 240 to 319.
  // The samples take its first and last columns and the screen's top and bottom rows.
  for (int y : {0, 60, 120, 239}) {
    for (int x : {240, 280, 319}) {
      EXPECT_EQ(landscape.Pixel(x * s, y * s), kPanelColour) << x << "," << y;
    }
  }
  EXPECT_NE(landscape.Pixel(100 * s, 150 * s), kPanelColour) << "the skin is still drawn";
  HostRotateScreen();
  HostRunUntilIdle();
}

// The desktop's media requests act as the buttons and the list do, and only where they can.
TEST_F(MainWindow, MediaRequestsActAsTheButtonsAndTheList) {
  using platform::MediaRequest;
  // A request with its argument, followed by what the player, the button and the list must all
  // show after it.
  struct Step {
    MediaRequest request;
    LPARAM percent;
    PlayState state;
    int showsPause;
    int32_t preset;
    int32_t volume;
  };
  // Each step starts from the state the one before left. The volume set to 0 therefore stays 0 to
  // the end, and Previous at preset 0 stays at 0.
  const Step steps[] = {
      {MediaRequest::Pause, 0, Stopped, 0, 0, 50},  // nothing plays: nothing to pause
      {MediaRequest::Play, 0, Playing, 1, 0, 50},
      {MediaRequest::Play, 0, Playing, 1, 0, 50},
      {MediaRequest::Pause, 0, Paused, 0, 0, 50},
      {MediaRequest::PlayPause, 0, Playing, 1, 0, 50},
      {MediaRequest::SetVolume, 75, Playing, 1, 0, 75},
      {MediaRequest::SetVolume, 0, Playing, 1, 0, 0},
      {MediaRequest::Stop, 0, Stopped, 0, 0, 0},
      {MediaRequest::Previous, 0, Stopped, 0, 0, 0},
      {MediaRequest::Next, 0, Stopped, 0, 1, 0},
      {MediaRequest::Previous, 0, Stopped, 0, 0, 0},
  };
  HWND window = pulsewell::MainWindow();
  HWND list = GetDlgItem(window, CmdPresetList);
  for (const Step& s : steps) {
    // The request travels in wParam and the volume in lParam; requests without an argument pass 0.
    SendMessage(window, kMsgMediaRequest, static_cast<WPARAM>(s.request), s.percent);
    HostRunUntilIdle();
    const int request = static_cast<int>(s.request);
    EXPECT_EQ(ProgramPlayer().State(), s.state) << "request " << request;
    EXPECT_EQ(PlayShowsPause(), s.showsPause) << "request " << request;
    EXPECT_EQ(ProgramPlayer().SelectedIndex(), s.preset) << "request " << request;
    // The list is checked beside the player because a request does not pass through the list and
    // could leave its selection behind.
    EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), s.preset) << "request " << request;
    EXPECT_EQ(ProgramPlayer().VolumePercent(), s.volume) << "request " << request;
  }
  // Past the last preset there is no next one.
  for (int i = 0; i < kPresetCount + 2; ++i) {
    SendMessage(window, kMsgMediaRequest, static_cast<WPARAM>(MediaRequest::Next), 0);
  }
  // From preset 0 the last one is reached after kPresetCount - 1 requests, so the final three of
  // the loop ask for more than there is and must change nothing.
  EXPECT_EQ(ProgramPlayer().SelectedIndex(), kPresetCount - 1);
  ProgramPlayer().SelectPreset(0);
  ProgramPlayer().SetVolume(50);
}

TEST_F(MainWindow, TapsDriveThePlayButtonsLookAndThePlayer) {
  struct Step {
    const char* tap;
    int x, y;
    int showsPause;
    PlayState state;
  };
  // The same point is tapped for play, pause and resume, since one button serves all three. The
  // stop tap must also bring back the play look, or the tap after it would not start playback.
  const Step steps[] = {
      {"play", 91, 256, 1, Playing},       {"pause", 91, 256, 0, Paused},
      {"resume", 91, 256, 1, Playing},     {"stop", 33, 255, 0, Stopped},
      {"play again", 91, 256, 1, Playing},
  };
  for (const Step& s : steps) {
    Tap(s.x, s.y);
    EXPECT_EQ(PlayShowsPause(), s.showsPause) << s.tap;
    EXPECT_EQ(ProgramPlayer().State(), s.state) << s.tap;
  }
  ProgramPlayer().Stop();
}

// A press slid off its button and released outside sends no command, so it must change
// neither the player nor the play button's look (drawn or remembered).
TEST_F(MainWindow, APressReleasedOutsideItsButtonChangesNothing) {
  struct Case {
    const char* press;
    int x, y;
    bool playFirst;
  };
  const Case cases[] = {
      {"play while stopped", 91, 256, false}, {"pause while playing", 91, 256, true},
      {"stop while playing", 33, 255, true},  {"volume down", 165, 255, false},
      {"volume up", 214, 255, false},
  };
  // Reads every second pixel in both directions from a 58 by 58 square around the button, 29 * 29
  // = 841 samples, enough to notice the other look being drawn.
  auto playButtonPixels = [] {
    const ScreenImage screen = HostCaptureScreen();
    std::vector<uint32_t> pixels;
    for (int y = 227; y < 285; y += 2)
      for (int x = 62; x < 120; x += 2)
        pixels.push_back(screen.Pixel(x * screen.scale, y * screen.scale));
    return pixels;
  };
  for (const Case& c : cases) {
    if (c.playFirst) Tap(91, 256);
    // Everything is recorded just before the press, so the cases can start stopped or playing and
    // share the same comparisons.
    const int look = PlayShowsPause();
    const PlayState state = ProgramPlayer().State();
    const int32_t volume = ProgramPlayer().VolumePercent();
    const std::vector<uint32_t> drawn = playButtonPixels();
    HostPointerDown(c.x, c.y);
    HostRunUntilIdle();
    // Row 160 lies well above the buttons. The pointer moves there while still pressed, so the
    // release happens outside the button that took the press.
    HostPointerMove(c.x, 160);
    HostPointerUp(c.x, 160);
    HostRunUntilIdle();
    EXPECT_EQ(PlayShowsPause(), look) << c.press;
    EXPECT_EQ(ProgramPlayer().State(), state) << c.press;
    EXPECT_EQ(ProgramPlayer().VolumePercent(), volume) << c.press;
    EXPECT_EQ(playButtonPixels(), drawn) << c.press;
    // The next tap on play does what the look shows.
    Tap(91, 256);
    // In the "stop while playing" case the look is still pause, so this tap must pause; in the
    // cases that start stopped it must play. A look and a player out of step would fail here.
    EXPECT_EQ(ProgramPlayer().State(), look != 0 ? Paused : Playing) << c.press;
    // The player is stopped directly and not through its button, so the look is reset separately
    // before the next case reads it.
    ProgramPlayer().Stop();
    ResetPlayButton();
    HostRunUntilIdle();
  }
}

// Five steps down from 50 give 25. Of the next six the fifth reaches 0 and the last has no effect;
// of 21 steps up, 20 reach 100 and the last has no effect.
TEST_F(MainWindow, VolumeButtonsStepByFiveWithinBounds) {
  for (int i = 0; i < 5; ++i) Tap(165, 255);
  EXPECT_EQ(ProgramPlayer().VolumePercent(), 25);
  for (int i = 0; i < 6; ++i) Tap(165, 255);
  EXPECT_EQ(ProgramPlayer().VolumePercent(), 0);
  for (int i = 0; i < 21; ++i) Tap(214, 255);
  EXPECT_EQ(ProgramPlayer().VolumePercent(), 100);
}

TEST_F(MainWindow, OnlyAConfirmedListChoiceSelectsThePreset) {
  HWND window = pulsewell::MainWindow();
  HWND list = GetDlgItem(window, CmdPresetList);
  // CB_SETCURSEL moves the list's selection without notifying the parent, so the test sends the
  // notifications itself.
  SendMessage(list, CB_SETCURSEL, 5, 0);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(list));
  // CBN_SELCHANGE also comes while the user is only moving through the open list, so it must not
  // reach the player.
  EXPECT_EQ(ProgramPlayer().SelectedIndex(), 0);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELENDOK),
              reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(ProgramPlayer().SelectedIndex(), 5);
  EXPECT_STREQ(ProgramPlayer().Description(), kPresetCatalogue[5].description);

  // Choosing again, even the same preset, stops playback.
  Tap(91, 256);
  ASSERT_EQ(ProgramPlayer().State(), Playing);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELENDOK),
              reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(ProgramPlayer().State(), Stopped);
}

TEST_F(MainWindow, AChosenPresetWhoseSampleIsLeftOutSaysSoOnStandardError) {
  // No samples lie beside the test program, so Light Meditation's water is missing.
  HWND window = pulsewell::MainWindow();
  HWND list = GetDlgItem(window, CmdPresetList);
  SendMessage(list, CB_SETCURSEL, 5, 0);
  // Capturing starts after the list was set, so only what the confirmed choice writes is compared.
  testing::internal::CaptureStderr();
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELENDOK),
              reinterpret_cast<LPARAM>(list));
  const std::string said = testing::internal::GetCapturedStderr();
  // The whole line is compared, including the system's reason and the time of the silent cue. It
  // is read as soon as SendMessage returns, so it must be written while the command is handled.
  EXPECT_EQ(said, "pulsewell: warning: cue sample '" + ExecutableDirectory() +
                      "waterrunning.wav' left out (No such file or directory): the cue at 0:10 "
                      "stays silent\n");

  // A preset without cues says nothing.
  SendMessage(list, CB_SETCURSEL, 7, 0);
  testing::internal::CaptureStderr();
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELENDOK),
              reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A tap on the time field switches it to the time left and back, and is remembered.
TEST_F(MainWindow, ATapOnTheTimeFieldSwitchesToTimeLeftAndIsRemembered) {
  const test::TemporaryDirectory state{"pulsewell-state"};
  // The variable is set after the window was created and before the first tap, so the tap saves
  // into the temporary folder.
  setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  const std::string file = (state.Path() / "pulsewell" / "state").string();
  ASSERT_FALSE(ShowsTimeLeft());
  Tap(50, 200);
  EXPECT_TRUE(ShowsTimeLeft());
  // The test does not create the pulsewell folder, so this also shows that saving makes the
  // missing folder.
  const auto saved = LoadSettings(file);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->showTimeLeft);
  Tap(100, 200);  // the beat field: nothing
  EXPECT_TRUE(ShowsTimeLeft());
  // A second point of the field, away from the first, so that more than one spot is known to
  // react.
  Tap(30, 192);
  EXPECT_FALSE(ShowsTimeLeft());
  EXPECT_FALSE(LoadSettings(file)->showTimeLeft);
}

// What the state file says comes back: the preset found by its name, the volume, the field.
TEST_F(MainWindow, RememberedSettingsAreRestoredAndAGonePresetIsPassedOver) {
  const test::TemporaryDirectory state{"pulsewell-state"};
  setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  const std::string file = (state.Path() / "pulsewell" / "state").string();
  std::filesystem::create_directories(state.Path() / "pulsewell");
  HWND window = pulsewell::MainWindow();
  HWND list = GetDlgItem(window, CmdPresetList);
  struct Case {
    const char* text;  // null: no file
    int preset;
    int32_t volume;
    bool timeLeft;
  };
  // A name that is not in the list leaves preset 0 but still applies its volume of 30. A line that
  // cannot be read, such as "volume = loud", gives the same defaults as having no file.
  const Case cases[] = {
      {"preset = Light Meditation (15m)\nvolume = 65\ntime = left\n", 5, 65, true},
      {nullptr, 0, 50, false},
      {"preset = Gone (5m)\nvolume = 30\n", 0, 30, false},
      {"volume = loud\n", 0, 50, false},
  };
  for (const Case& c : cases) {
    // Puts the defaults back first, so that a value seen after the restore comes from this case's
    // file and not from the case before.
    ChoosePreset(window, 0);
    ProgramPlayer().SetVolume(50);
    if (ShowsTimeLeft()) ToggleTimeField(window);
    // This has to follow the resets above, because choosing a preset or switching the field writes
    // the file again. Removed earlier, the file would be back for the case that needs none.
    std::filesystem::remove(file);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when it is read.
    if (c.text) std::ofstream(file) << c.text;
    RestoreSettings(window);
    EXPECT_EQ(ProgramPlayer().SelectedIndex(), c.preset) << (c.text ? c.text : "none");
    EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), c.preset);
    EXPECT_EQ(ProgramPlayer().VolumePercent(), c.volume) << (c.text ? c.text : "none");
    EXPECT_EQ(ShowsTimeLeft(), c.timeLeft);
    // Byte for byte the same, even where the text was unreadable: starting the program must not
    // replace a file the user may want to mend.
    if (c.text) {
      std::ifstream kept(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.text)
          << "restoring writes nothing";
    }
  }
  // A change is written at once.
  Tap(214, 255);
  // The last case left the volume at 50, so one step up must be stored as 55, and in a file that
  // could not be read before.
  EXPECT_EQ(LoadSettings(file)->volumePercent, 55);
  ChoosePreset(window, 7);
  EXPECT_EQ(LoadSettings(file)->presetName, "Power Sleep (10m)");
}

// The current time in milliseconds as the sleep timer sees it; it moves only when the test writes
// to it.
uint32_t fakeNow = 0;
uint32_t FakeClock() {
  return fakeNow;
}

// T chooses 15 minutes: the sound fades over the last 30 s, then playback stops as a stop
// does and the fade is undone. The clock is the test's.
TEST_F(MainWindow, TheSleepTimerFadesOutAndStopsPlayback) {
  HWND window = pulsewell::MainWindow();
  SequencePlayer& player = ProgramPlayer();
  // Starts away from 0, so a timer that measured from the clock's zero instead of from the moment
  // of choice would be a second out.
  fakeNow = 1000;
  SetSleepTimerClock(FakeClock);
  SendMessage(window, WM_COMMAND, CmdSleepTimer, 0);
  EXPECT_EQ(SleepTimerMinutes(), 15);
  Tap(91, 256);
  ASSERT_EQ(player.State(), Playing);
  // Times are counted from the choice, so the start value of 1000 is added back below. 15 minutes
  // are 900000 ms and the fade starts at 870000, where the gain is still 1; at 885000 half of the
  // 30 s is gone and the gain is 0.5.
  const struct {
    uint32_t atMs;
    float gain;
    PlayState state;
  } moments[] = {
      {60000, 1.0f, Playing},
      {870000, 1.0f, Playing},
      {885000, 0.5f, Playing},
      {900000, 1.0f, Stopped},
  };
  for (const auto& m : moments) {
    fakeNow = 1000 + m.atMs;
    // The check is called directly, so each moment is tested exactly and without waiting for a
    // real timer.
    CheckSleepTimer(window);
    EXPECT_FLOAT_EQ(player.FadeGain(), m.gain) << m.atMs;
    EXPECT_EQ(player.State(), m.state) << m.atMs;
  }
  // Having stopped playback once, the timer is off, and a later start plays without a limit.
  EXPECT_EQ(SleepTimerMinutes(), 0);
  EXPECT_EQ(PlayShowsPause(), 0);
  // Cycled round to off, it never stops anything.
  for (int i = 0; i < 6; ++i) SendMessage(window, WM_COMMAND, CmdSleepTimer, 0);
  EXPECT_EQ(SleepTimerMinutes(), 0);
  Tap(91, 256);
  fakeNow += 100 * 60000;
  CheckSleepTimer(window);
  EXPECT_EQ(player.State(), Playing);
  player.Stop();
  SetSleepTimerClock(nullptr);
}

// A second start has the running player read its preset folder again: the list follows it,
// the choice is kept by name while it is there (a run playing on), else the first is chosen.
TEST_F(MainWindow, ARaiseRereadsThePresetFolderAndKeepsTheChoice) {
  const test::TemporaryDirectory config{"pulsewell-config"};
  const std::filesystem::path folder = config.Path() / "pulsewell" / "presets";
  std::filesystem::create_directories(folder);
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  // Opening the stream empties an existing file, so writing m.toml a second time replaces the
  // preset instead of adding to it.
  const auto write = [&](const char* file, const char* name, const char* description) {
    std::ofstream(folder / file) << "name = \"" << name << "\"\ndescription = \"" << description
                                 << "\"\n[[segment]]\nseconds = 60\ncarrier = 300\nbeat = 8\n";
  };
  HWND window = pulsewell::MainWindow();
  HWND list = GetDlgItem(window, CmdPresetList);
  // Stands for a second start of the program. The assertion sits inside the lambda, so a failure
  // leaves only the lambda and the test goes on to its next line.
  const auto raise = [&] {
    ASSERT_TRUE(ActivateRunningInstance(kInstanceLockName));
    HostRunUntilIdle();
  };
  write("m.toml", "Mine", "First.");
  raise();
  ASSERT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), kPresetCount + 1);
  // The built-in presets take the indexes 0 to kPresetCount - 1, so the first one from the folder
  // has the index kPresetCount.
  ChoosePreset(window, kPresetCount);
  Tap(91, 256);
  ASSERT_EQ(ProgramPlayer().State(), Playing);

  // This preset is listed before Mine and pushes it from kPresetCount to kPresetCount + 1. Keeping
  // the old index would silently switch the choice to Another.
  write("a.toml", "Another", "Before mine.");
  write("m.toml", "Mine", "Second.");
  raise();
  EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), kPresetCount + 2);
  EXPECT_EQ(ProgramPlayer().SelectedIndex(), kPresetCount + 1);
  EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), kPresetCount + 1);
  EXPECT_EQ(ProgramPlayer().State(), Playing) << "the run plays on";
  // The playing run keeps the version it was started with, though the file already says "Second.";
  // a changed preset must not take effect in the middle of a run.
  EXPECT_STREQ(ProgramPlayer().Description(), L"First.");

  ProgramPlayer().Stop();
  raise();  // stopped: the new version is taken
  EXPECT_EQ(ProgramPlayer().SelectedIndex(), kPresetCount + 1);
  EXPECT_STREQ(ProgramPlayer().Description(), L"Second.");

  // With its file gone the name can no longer be found, so the choice falls back to the first
  // preset, in the player and in the list alike.
  std::filesystem::remove(folder / "m.toml");
  raise();
  EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), kPresetCount + 1);
  EXPECT_EQ(ProgramPlayer().SelectedIndex(), 0);
  EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
  // A missing folder counts as no presets of the user's own, and the built-in ones remain.
  std::filesystem::remove_all(folder);
  raise();
  EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), kPresetCount);
}

TEST_F(MainWindow, ResetPlayButtonFromAnotherThreadRestoresThePlayLook) {
  Tap(91, 256);
  ASSERT_EQ(PlayShowsPause(), 1);
  // Nothing runs the host between the join and the check, so the remembered look must have changed
  // by the time the call returns on the other thread.
  std::thread sequencer(ResetPlayButton);
  sequencer.join();
  EXPECT_EQ(PlayShowsPause(), 0);
  // The next tap plays again rather than pausing.
  ProgramPlayer().Stop();
  Tap(91, 256);
  EXPECT_EQ(ProgramPlayer().State(), Playing);
  ProgramPlayer().Stop();
}

TEST_F(MainWindow, ASecondWindowIsRefusedWhileTheFirstRuns) {
  // The refusal must leave the first window alone, which the next line checks.
  EXPECT_FALSE(CreateMainWindow(instance, SW_SHOW));
  EXPECT_TRUE(IsWindow(pulsewell::MainWindow()));
}

TEST_F(MainWindow, QuitClosesTheWindowAndPostsExitCodeZero) {
  HWND window = pulsewell::MainWindow();
  // The command is sent, so the window is already destroyed when the call returns and the handle
  // can be checked without running messages.
  SendMessage(window, WM_COMMAND, CmdQuit, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(pulsewell::MainWindow(), nullptr);
  MSG message{};
  // GetMessage gives 0 for the quit message and a negative value for an error. Both end the loop,
  // so the check for 0 afterwards tells a proper quit from a failure.
  int got = 1;
  while ((got = GetMessage(&message, nullptr, 0, 0)) > 0) DispatchMessage(&message);
  EXPECT_EQ(got, 0);
  // The wParam of the quit message carries the program's exit code.
  EXPECT_EQ(message.wParam, 0u);
}

// The skin's texts, measured with the fonts the window draws them in: each preset name fits the
// closed list's text area, each description its box.
TEST_F(MainWindow, EveryPresetNameFitsTheClosedList) {
  HWND list = GetDlgItem(pulsewell::MainWindow(), CmdPresetList);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(COMBOBOXINFO);
  ASSERT_TRUE(GetComboBoxInfo(list, &info));
  HDC dc = GetDC(list);
  // A fresh device context holds the system's default font, so the list's own font is selected
  // first; otherwise the wrong widths would be measured.
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
  for (int i = 0; i < kPresetCount; ++i) {
    wchar_t name[64] = {};
    SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, name, static_cast<int>(std::wcslen(name)), &size));
    // The text area leaves out the arrow box, so a name that fits the whole field may still be too
    // wide here.
    EXPECT_LE(size.cx, info.rcItem.right - info.rcItem.left) << i;
    EXPECT_LE(size.cy, info.rcItem.bottom - info.rcItem.top) << i;
  }
  ReleaseDC(list, dc);
}

TEST_F(MainWindow, EveryDescriptionFitsItsBox) {
  ASSERT_NE(DescriptionFont(), nullptr);
  HDC dc = GetDC(pulsewell::MainWindow());
  SelectObject(dc, DescriptionFont());
  const int width = kDescriptionRect.right - kDescriptionRect.left;
  for (int i = 0; i < kPresetCount; ++i) {
    // DT_CALCRECT keeps the given width and extends the bottom to hold the wrapped lines. A single
    // word wider than the box extends the right edge instead, which is why both edges are checked.
    RECT needed{0, 0, width, 0};
    DrawTextW(dc, kPresetCatalogue[i].description, -1, &needed, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_LE(needed.right, width) << i;
    EXPECT_LE(needed.bottom, kDescriptionRect.bottom - kDescriptionRect.top) << i;
  }
  ReleaseDC(pulsewell::MainWindow(), dc);
}

TEST_F(MainWindow, TheOpenedListShowsWholeRowsWithinItsGivenHeight) {
  HWND list = GetDlgItem(pulsewell::MainWindow(), CmdPresetList);
  Tap(100, 14);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(COMBOBOXINFO);
  ASSERT_TRUE(GetComboBoxInfo(list, &info));
  ASSERT_NE(info.hwndList, nullptr) << "the tap did not open the list";
  RECT shown{}, dropped{}, field{};
  GetWindowRect(info.hwndList, &shown);
  // Asks the list for the rectangle it reports when opened, to compare with the window that is
  // really on the screen.
  SendMessage(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(list, &field);
  EXPECT_EQ(shown.top, dropped.top);
  EXPECT_EQ(shown.bottom, dropped.bottom);
  const int row = static_cast<int>(SendMessage(list, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(row, 0);
  // The frame takes one pixel at the top and one at the bottom. What remains must divide evenly by
  // the row height, or the last row would be cut.
  const int inside = shown.bottom - shown.top - 2;  // within its one-pixel frame
  EXPECT_EQ(inside % row, 0) << inside << " px of rows " << row << " px tall";
  EXPECT_GE(inside / row, 1);
  EXPECT_LE(shown.bottom - field.top, 100) << "the list was created 100 px tall, field included";
  // Closes the opened list again before the window is taken down.
  SendMessage(list, CB_SHOWDROPDOWN, 0, 0);
}

TEST_F(MainWindow, TheListsArrowIsDrawnInTheFieldsColours) {
  HWND list = GetDlgItem(pulsewell::MainWindow(), CmdPresetList);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(COMBOBOXINFO);
  ASSERT_TRUE(GetComboBoxInfo(list, &info));
  const ScreenImage screen = HostCaptureScreen();
  RECT field{};
  GetWindowRect(list, &field);
  // A colour holds red in its lowest byte, then green, then blue, so a shift of 0, 8 or 16 picks
  // the channel.
  const auto channel = [](uint32_t c, int shift) { return (c >> shift) & 0xFF; };
  const uint32_t fieldBlue =
      channel(screen.Pixel(field.left + info.rcItem.left + 1, field.top + 3), 16);
  // The arrow is in the field's white text colour; the box a darker shade of the field's blue.
  int white = 0, shade = 0, other = 0;
  // Leaves out one pixel on each side of the button's rectangle, so that its border is not counted
  // among the colours.
  for (int y = field.top + info.rcButton.top + 1; y < field.top + info.rcButton.bottom - 1; ++y) {
    for (int x = field.left + info.rcButton.left + 1; x < field.left + info.rcButton.right - 1;
         ++x) {
      const uint32_t c = screen.Pixel(x, y);
      const uint32_t blue = channel(c, 16);
      if (c == 0xFFFFFF) {
        // Exact white is the arrow. A pixel counts as shade only if blue is its strongest channel
        // and is darker than the field's blue, and anything else, grey included, falls into other.
        ++white;
      } else if (blue > channel(c, 0) && blue > channel(c, 8) && blue < fieldBlue) {
        ++shade;
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(white, 0);
  // The arrow must be there but cover less than half of its box, which rules out a box simply
  // filled with white.
  EXPECT_GT(shade, white);
  EXPECT_EQ(other, 0) << "pixels of the arrow box in neither colour";
}

}  // namespace
}  // namespace pulsewell
