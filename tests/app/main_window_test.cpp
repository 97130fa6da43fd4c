// The main window on the offscreen display: its status texts, the play button's two looks
// under real taps, the commands reaching the player, the preset list, the cross-thread reset
// of the play button, a second window refused, and the end of the window.
#include "app/main_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/media_controls.h"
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

struct StatusCase {
  int32_t volume;
  double beatHz;
  uint32_t minutes, seconds;
  const wchar_t* volumeText;
  const wchar_t* beatText;
  const wchar_t* timeText;
};

TEST(MainWindowStatus, FormatsEachFieldAsShown) {
  const StatusCase cases[] = {
      {50, 0.0, 0, 0, L"50%", L"0.00 Hz", L"00:00"},
      {5, 12.5, 1, 1, L"05%", L"12.50 Hz", L"01:01"},
      {0, 4.5, 45, 0, L"00%", L"4.50 Hz", L"45:00"},
      {100, 15.0, 10, 59, L"100%", L"15.00 Hz", L"10:59"},
      // A beat of 100 Hz or more keeps to the field's eight characters.
      {50, 99.99, 0, 0, L"50%", L"99.99 Hz", L"00:00"},
      {50, 140.0, 0, 0, L"50%", L"140.0 Hz", L"00:00"},
      {50, 1234.4, 0, 0, L"50%", L"1234 Hz", L"00:00"},
      {50, -12.5, 0, 0, L"50%", L"-12.5 Hz", L"00:00"},
  };
  for (const StatusCase& c : cases) {
    const StatusTexts texts = FormatStatusTexts(c.volume, c.beatHz, c.minutes, c.seconds);
    EXPECT_STREQ(texts.volume, c.volumeText);
    EXPECT_STREQ(texts.beat, c.beatText);
    EXPECT_STREQ(texts.time, c.timeText);
  }
}

TEST(MainWindowStatus, ATextTooLongForItsBufferIsCutNotOverrun) {
  const StatusTexts texts = FormatStatusTexts(1234567, 1e12, 123456, 7);
  EXPECT_LT(std::wcslen(texts.volume), sizeof texts.volume / sizeof(wchar_t));
  EXPECT_LT(std::wcslen(texts.beat), sizeof texts.beat / sizeof(wchar_t));
  EXPECT_LT(std::wcslen(texts.time), sizeof texts.time / sizeof(wchar_t));
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(runtime.Path().empty());
    instance = GetModuleHandle(nullptr);
    RegisterResources(instance);
    ASSERT_TRUE(HostInit()) << HostError();
    ASSERT_TRUE(CreateMainWindow(instance, SW_SHOW));
    HostRunUntilIdle();
  }
  void TearDown() override {
    if (IsWindow(pulsewell::MainWindow())) DestroyWindow(pulsewell::MainWindow());
    HostRunUntilIdle();
    CloseInstanceLock();
    HostShutdown();
  }
  void Tap(int x, int y) {
    HostTap(x, y);
    HostRunUntilIdle();
  }

  // A private lock folder: other tests may hold theirs at the same time.
  test::PrivateRuntimeDirectory runtime{"pulsewell-mainwin-test"};
  HINSTANCE instance = nullptr;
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
  wchar_t text[64] = {};
  SendMessage(list, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Light Meditation (15m)");
}

TEST_F(MainWindow, OnALandscapeScreenTheBandBeyondTheSkinIsThePanelColour) {
  HostRotateScreen();
  HostRunUntilIdle();
  const ScreenImage landscape = HostCaptureScreen();
  const int s = landscape.scale;
  ASSERT_EQ(landscape.width, 320 * s);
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
  struct Step {
    MediaRequest request;
    LPARAM percent;
    PlayState state;
    int showsPause;
    int32_t preset;
    int32_t volume;
  };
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
    SendMessage(window, kMsgMediaRequest, static_cast<WPARAM>(s.request), s.percent);
    HostRunUntilIdle();
    const int request = static_cast<int>(s.request);
    EXPECT_EQ(ProgramPlayer().State(), s.state) << "request " << request;
    EXPECT_EQ(PlayShowsPause(), s.showsPause) << "request " << request;
    EXPECT_EQ(ProgramPlayer().SelectedIndex(), s.preset) << "request " << request;
    EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), s.preset) << "request " << request;
    EXPECT_EQ(ProgramPlayer().VolumePercent(), s.volume) << "request " << request;
  }
  // Past the last preset there is no next one.
  for (int i = 0; i < kPresetCount + 2; ++i) {
    SendMessage(window, kMsgMediaRequest, static_cast<WPARAM>(MediaRequest::Next), 0);
  }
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
    const int look = PlayShowsPause();
    const PlayState state = ProgramPlayer().State();
    const int32_t volume = ProgramPlayer().VolumePercent();
    const std::vector<uint32_t> drawn = playButtonPixels();
    HostPointerDown(c.x, c.y);
    HostRunUntilIdle();
    HostPointerMove(c.x, 160);
    HostPointerUp(c.x, 160);
    HostRunUntilIdle();
    EXPECT_EQ(PlayShowsPause(), look) << c.press;
    EXPECT_EQ(ProgramPlayer().State(), state) << c.press;
    EXPECT_EQ(ProgramPlayer().VolumePercent(), volume) << c.press;
    EXPECT_EQ(playButtonPixels(), drawn) << c.press;
    // The next tap on play does what the look shows.
    Tap(91, 256);
    EXPECT_EQ(ProgramPlayer().State(), look != 0 ? Paused : Playing) << c.press;
    ProgramPlayer().Stop();
    ResetPlayButton();
    HostRunUntilIdle();
  }
}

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
  SendMessage(list, CB_SETCURSEL, 5, 0);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELCHANGE),
              reinterpret_cast<LPARAM>(list));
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
  testing::internal::CaptureStderr();
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELENDOK),
              reinterpret_cast<LPARAM>(list));
  const std::string said = testing::internal::GetCapturedStderr();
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

TEST_F(MainWindow, ResetPlayButtonFromAnotherThreadRestoresThePlayLook) {
  Tap(91, 256);
  ASSERT_EQ(PlayShowsPause(), 1);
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
  EXPECT_FALSE(CreateMainWindow(instance, SW_SHOW));
  EXPECT_TRUE(IsWindow(pulsewell::MainWindow()));
}

TEST_F(MainWindow, QuitClosesTheWindowAndPostsExitCodeZero) {
  HWND window = pulsewell::MainWindow();
  SendMessage(window, WM_COMMAND, CmdQuit, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(pulsewell::MainWindow(), nullptr);
  MSG message{};
  int got = 1;
  while ((got = GetMessage(&message, nullptr, 0, 0)) > 0) DispatchMessage(&message);
  EXPECT_EQ(got, 0);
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
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
  for (int i = 0; i < kPresetCount; ++i) {
    wchar_t name[64] = {};
    SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, name, static_cast<int>(std::wcslen(name)), &size));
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
  SendMessage(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(list, &field);
  EXPECT_EQ(shown.top, dropped.top);
  EXPECT_EQ(shown.bottom, dropped.bottom);
  const int row = static_cast<int>(SendMessage(list, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(row, 0);
  const int inside = shown.bottom - shown.top - 2;  // within its one-pixel frame
  EXPECT_EQ(inside % row, 0) << inside << " px of rows " << row << " px tall";
  EXPECT_GE(inside / row, 1);
  EXPECT_LE(shown.bottom - field.top, 100) << "the list was created 100 px tall, field included";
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
  const auto channel = [](uint32_t c, int shift) { return (c >> shift) & 0xFF; };
  const uint32_t fieldBlue =
      channel(screen.Pixel(field.left + info.rcItem.left + 1, field.top + 3), 16);
  // The arrow is in the field's white text colour; the box a darker shade of the field's blue.
  int white = 0, shade = 0, other = 0;
  for (int y = field.top + info.rcButton.top + 1; y < field.top + info.rcButton.bottom - 1; ++y) {
    for (int x = field.left + info.rcButton.left + 1; x < field.left + info.rcButton.right - 1;
         ++x) {
      const uint32_t c = screen.Pixel(x, y);
      const uint32_t blue = channel(c, 16);
      if (c == 0xFFFFFF) {
        ++white;
      } else if (blue > channel(c, 0) && blue > channel(c, 8) && blue < fieldBlue) {
        ++shade;
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(shade, white);
  EXPECT_EQ(other, 0) << "pixels of the arrow box in neither colour";
}

}  // namespace
}  // namespace pulsewell
