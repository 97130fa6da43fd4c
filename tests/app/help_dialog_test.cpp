// The help page: its text's layout, what it shows on opening, and its scrolling, on the real
// window system (SDL's offscreen driver in the test run).
#include "app/help_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_templates.h"
#include "app/help_text.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "platform/host/host.h"
#include "platform/host/testing/host_driver.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/window.h"
#include "tests/app/dialog_test_support.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

// The four of the design, then the desktop's keys.
TEST(HelpText, HasTheVersionLineAndFiveParagraphs) {
  const std::wstring_view text = kHelpText;
  // The narrow version literal takes on the wide type of its neighbours, so the whole line is one
  // compile-time constant whose length can be used below.
  constexpr std::wstring_view kVersionLine = L"Pulsewell v" PULSEWELL_VERSION " \n\n";
  // The 1363 covers everything after the version line: the five paragraphs plus five pairs of
  // newlines, so the paragraphs alone hold 1353 characters. Any edit of the text changes this
  // number.
  EXPECT_EQ(text.size(), kVersionLine.size() + 1363u);
  ASSERT_TRUE(text.starts_with(kVersionLine));
  ASSERT_TRUE(text.ends_with(L"\n\n"));
  EXPECT_FALSE(text.ends_with(L"\n\n\n"));

  std::vector<std::wstring_view> paragraphs;
  // Drops the version line and the closing pair of newlines; with that pair left in, the split
  // below would end in an empty sixth paragraph.
  std::wstring_view rest = text.substr(kVersionLine.size(), text.size() - kVersionLine.size() - 2);
  // Cuts at each blank line and leaves in rest whatever follows the last one, which is why the
  // final paragraph is added after the loop.
  for (size_t end; (end = rest.find(L"\n\n")) != std::wstring_view::npos;) {
    paragraphs.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  paragraphs.push_back(rest);
  ASSERT_EQ(paragraphs.size(), 5u);
  const size_t about[] = {375, 520, 225, 97, 125};
  for (size_t i = 0; i < 5; ++i) {
    // Lengths may differ by a tenth: a paragraph listed as 375 passes from 338 to 412 characters.
    // The exact total above is the stricter check.
    EXPECT_NEAR(static_cast<double>(paragraphs[i].size()), static_cast<double>(about[i]),
                static_cast<double>(about[i]) * 0.1)
        << i;
    EXPECT_EQ(paragraphs[i].find(L'\n'), std::wstring_view::npos) << i;
  }
  EXPECT_EQ(paragraphs[3].front(), L' ');
  EXPECT_NE(paragraphs[0].front(), L' ');
  for (const wchar_t* key :
       {L"Space", L"Left/Right seek", L"Home", L"F4", L"T the sleep timer", L"time left"}) {
    EXPECT_NE(paragraphs[4].find(key), std::wstring_view::npos) << key;
  }
}

TEST(HelpScrollRange, TheLastPositionShowsTheBottomOfThePage) {
  struct Case {
    int lineHeight, clientHeight;
    int highest;  // whole lines of the 650-pixel page below the view: (650 - client) / line
  };
  // Portrait and landscape client areas, a larger font, and a client taller than the page.
  for (const Case c : {Case{13, 294, 27}, Case{16, 294, 22}, Case{13, 214, 33}, Case{13, 700, 0}}) {
    const HelpScrollRange range = HelpScrollRangeFor(c.lineHeight, c.clientHeight);
    // A scroll bar's last reachable position is max - page + 1, since max names the last line of
    // the page and not the last position.
    const int highest = range.max - range.page + 1;
    EXPECT_EQ(range.page, c.clientHeight / c.lineHeight);
    EXPECT_EQ(highest, c.highest) << c.lineHeight << " " << c.clientHeight;
    // For 13-pixel lines in a 294-pixel client the highest position is 27, so the view ends at 27
    // * 13 + 294 = 645 of 650 pixels.
    const int viewBottom = highest * c.lineHeight + c.clientHeight;
    if (c.clientHeight < kHelpPageHeight) {
      EXPECT_LE(viewBottom, kHelpPageHeight) << c.lineHeight << " " << c.clientHeight;
      // One more line would pass the end of the page (645 + 13 = 658), so the position is the
      // highest that still stays within it.
      EXPECT_GT(viewBottom + c.lineHeight, kHelpPageHeight)
          << c.lineHeight << " " << c.clientHeight;
    } else {
      EXPECT_EQ(highest, 0);
    }
  }
}

class HelpPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDialogTestHost(); }

  void SetUp() override {
    dialog = CreateDialogIndirectParam(GetModuleHandle(nullptr), TemplateBytes(kIddHelp),
                                       MainWindow(), HelpDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);  // the modal run shows it; a modeless one is shown here
    HostRunUntilIdle();
    TEXTMETRIC metrics{};
    HDC dc = GetDC(dialog);
    GetTextMetrics(dc, &metrics);
    ReleaseDC(dialog, dc);
    // The tests turn scroll positions into pixels with this height, so it includes the external
    // leading between lines.
    lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  }
  void TearDown() override {
    DestroyWindow(dialog);
    HostRunUntilIdle();
  }

  int Position() const { return GetScrollPos(dialog, SB_VERT); }
  // Works from the client area as it is now, so the answer is also right after the screen was
  // rotated.
  int Highest() const {
    RECT client{};
    GetClientRect(dialog, &client);
    const HelpScrollRange range = HelpScrollRangeFor(lineHeight, client.bottom);
    return range.max - range.page + 1;
  }
  // The message is sent, so the position has changed when this returns. Tests that compare
  // pictures run the host until idle first, to let the painting happen.
  void Scroll(WORD code) const { SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(code, 0), 0); }
  Image Client() const { return CaptureClient(dialog); }
  // What a full repaint at the current position shows.
  Image Repainted() const {
    // Comparing this with an earlier capture shows whether the strips painted while scrolling left
    // anything stale.
    InvalidateRect(dialog, nullptr, true);
    UpdateWindow(dialog);
    HostRunUntilIdle();
    return Client();
  }

  HWND dialog = nullptr;
  int lineHeight = 0;
};

TEST_F(HelpPage, OpensAtTheTopWithTheFirstLineInsideTheFrame) {
  EXPECT_EQ(Position(), 0);
  const Image client = Client();
  ASSERT_GE(client.height, 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(client.At(0, i), kBlack) << "left frame, row " << i;
    EXPECT_EQ(client.At(i, 0), kBlack) << "top frame, column " << i;
  }
  EXPECT_EQ(client.At(1, 1), kPanelColour);
  // The first line's ink starts 10 pixels in, allowing for the glyphs' own side bearing and
  // the room above the capitals.
  const Box ink = client.InkBox(1, 1, 240, 10 + lineHeight, kPanelColour);
  // The search starts at (1, 1) to keep the black frame out of the ink, and ends one line below
  // the 10-pixel margin so that only the first line is measured.
  ASSERT_TRUE(ink.found);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.left, 12);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.top, 10 + lineHeight / 3);
  EXPECT_TRUE(client.Contains(10, 10, 120, 10 + lineHeight, 0xFFFFFF)) << "white text";
}

TEST_F(HelpPage, ScrollsByWholeLinesAndStopsAtTheHighestPosition) {
  const int highest = Highest();
  const Image top = Client();

  Scroll(SB_LINEUP);
  EXPECT_EQ(Position(), 0);
  RECT pending{};
  // Checked before the host runs, because painting would clear the update region and hide a
  // needless repaint.
  EXPECT_FALSE(GetUpdateRect(dialog, &pending, false)) << "line up at 0 repaints nothing";
  HostRunUntilIdle();
  EXPECT_EQ(Client(), top);

  Scroll(SB_LINEDOWN);
  EXPECT_EQ(Position(), 1);
  HostRunUntilIdle();
  // One line down moves the picture up by one line: row 0 now shows what row lineHeight showed
  // before. The last lineHeight rows are new and have no counterpart.
  EXPECT_TRUE(Client().RowsEqual(0, top, lineHeight, top.height - lineHeight));

  const int page = HelpScrollRangeFor(lineHeight, top.height).page;
  Scroll(SB_PAGEDOWN);
  ASSERT_EQ(Position(), 1 + page);
  // Guards the premise of the next step: the second page down must have lines left to gain, or the
  // comparison of shifted rows would prove nothing.
  ASSERT_GT(highest, 1 + page);
  HostRunUntilIdle();
  const Image middle = Client();
  // Near the end a page down stops at the highest position and moves only by the lines
  // gained; the bands painted while scrolling agree with a full repaint.
  Scroll(SB_PAGEDOWN);
  EXPECT_EQ(Position(), highest);
  Scroll(SB_PAGEDOWN);
  EXPECT_EQ(Position(), highest);
  HostRunUntilIdle();
  const Image end = Client();
  // With 13-pixel lines and a 294-pixel client a page is 22 lines and the highest position 27, so
  // going from 23 to 27 gains 4 lines, 52 pixels.
  const int gained = (highest - 1 - page) * lineHeight;
  EXPECT_TRUE(end.RowsEqual(0, middle, gained, top.height - gained));
  EXPECT_EQ(end, Repainted());

  Scroll(SB_PAGEUP);
  // In the same example the first page up goes from 27 to 5, and the second stops at 0 instead of
  // going negative.
  EXPECT_EQ(Position(), highest - page);
  Scroll(SB_PAGEUP);
  EXPECT_EQ(Position(), 0);
  HostRunUntilIdle();
  EXPECT_EQ(Client(), top);
}

// The text's last line can be scrolled into view, upright and rotated.
TEST_F(HelpPage, TheWholeTextCanBeReached) {
  HDC screen = GetDC(nullptr);
  HDC page = CreateCompatibleDC(screen);
  // The text is measured at a width of 210 pixels; DT_CALCRECT draws nothing and only moves the
  // bottom edge to where the wrapped text ends.
  RECT text{10, 10, 220, 640};
  const std::wstring_view all = kHelpText;
  // Leaves out the two closing newlines, which would otherwise be measured as part of the text's
  // height.
  const std::wstring_view words = all.substr(0, all.size() - 2);
  DrawTextW(page, words.data(), static_cast<int>(words.size()), &text, DT_WORDBREAK | DT_CALCRECT);
  DeleteDC(page);
  ReleaseDC(nullptr, screen);
  for (bool landscape : {false, true}) {
    if (landscape) {
      HostRotateScreen();
      HostRunUntilIdle();
    }
    for (int i = 0; i < 10; ++i) Scroll(SB_PAGEDOWN);
    EXPECT_EQ(Position(), Highest());
    // The lowest visible pixel of the page is the scrolled distance plus the client height, and
    // the end of the text must not lie below it.
    EXPECT_LE(text.bottom, Position() * lineHeight + Client().height) << "landscape " << landscape;
    EXPECT_LE(text.bottom, 640) << "the text fits the fixed page";
    EXPECT_EQ(Client(), Repainted());
  }
  // The host is started once for the suite, so the screen is turned back for the tests that
  // follow.
  HostRotateScreen();
  HostRunUntilIdle();
}

TEST_F(HelpPage, ThumbPositionTopAndBottomChangeNothing) {
  // Position 2 lies away from the top, so a handler that obeyed SB_TOP would be seen to move.
  Scroll(SB_LINEDOWN);
  Scroll(SB_LINEDOWN);
  HostRunUntilIdle();
  const Image before = Client();
  for (WORD code : {SB_THUMBPOSITION, SB_TOP, SB_BOTTOM, SB_ENDSCROLL}) {
    Scroll(code);
    EXPECT_EQ(Position(), 2) << "code " << code;
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(dialog, &pending, false)) << "code " << code;
  }
  HostRunUntilIdle();
  EXPECT_EQ(Client(), before);
}

TEST_F(HelpPage, DraggingTheThumbScrollsLive) {
  RECT frame{};
  GetWindowRect(dialog, &frame);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  const int barX = frame.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
  // At position 0 the thumb starts right below the top arrow.
  const int thumbY = origin.y + GetSystemMetrics(SM_CYVSCROLL) + 4;
  // Four pixels below the arrow lies inside the thumb; a press on the trough would page instead of
  // drag.
  HostPointerDown(barX, thumbY);
  HostRunUntilIdle();
  HostPointerMove(barX, thumbY + 30);
  HostRunUntilIdle();
  const int dragged = Position();
  EXPECT_GT(dragged, 0) << "the page follows the thumb before it is released";
  EXPECT_EQ(Client(), Repainted());
  HostPointerUp(barX, thumbY + 30);
  HostRunUntilIdle();
  EXPECT_EQ(Position(), dragged) << "releasing the thumb changes nothing more";
}

TEST_F(HelpPage, ArrowsPagesHomeEndAndTheWheelMoveThePage) {
  const int highest = Highest();
  RECT client{};
  GetClientRect(dialog, &client);
  const int page = HelpScrollRangeFor(lineHeight, client.bottom).page;
  // Makes room for the page down from position 1, which would otherwise stop at the highest
  // position and miss the expected 1 + page.
  ASSERT_GT(highest, page + 3);
  struct Case {
    UINT key;   // 0 for the wheel
    int wheel;  // notches, positive away from the user
    int position;
  };
  // The steps build on one another. A wheel notch moves three lines: from 0 one notch down gives
  // 3, two more give 9, one up gives 6, and five up would give -9 but stop at 0.
  const Case cases[] = {
      {VK_DOWN, 0, 1},
      {VK_DOWN, 0, 2},
      {VK_UP, 0, 1},
      {VK_NEXT, 0, 1 + page},
      {VK_PRIOR, 0, 1},
      {VK_END, 0, highest},
      {VK_DOWN, 0, highest},
      {VK_HOME, 0, 0},
      {VK_UP, 0, 0},
      {0, -1, 3},
      {0, -2, 9},
      {0, 1, 6},
      {0, 5, 0},
  };
  for (const Case& c : cases) {
    if (c.key != 0) {
      HostKeyPress(c.key, false);
    } else {
      HostWheel(c.wheel);
    }
    HostRunUntilIdle();
    EXPECT_EQ(Position(), c.position) << "key " << c.key << ", wheel " << c.wheel;
  }
  // The bands painted on the way agree with a full repaint.
  HostKeyPress(VK_END, false);
  HostRunUntilIdle();
  EXPECT_EQ(Client(), Repainted());
}

TEST(ShowHelp, EnterAndEscapeCloseItAsADialogManagerDoes) {
  StartDialogTestHost();
  for (UINT key : {VK_RETURN, VK_ESCAPE}) {
    // The key is pressed while ShowHelp is still running; that ShowHelp returns at all shows the
    // key closed the dialog, and the main window must then take input again.
    RunWhileModal(ShowHelp, [key] { HostKeyPress(key, false); });
    EXPECT_TRUE(IsWindowEnabled(MainWindow())) << "key " << key;
  }
}

TEST(ShowHelp, RunsOverTheMainWindowUntilTheTitleBarOkOrClose) {
  StartDialogTestHost();
  RunWhileModal(ShowHelp, [] {
    HWND help = GetActiveWindow();
    EXPECT_NE(help, MainWindow());
    EXPECT_FALSE(IsWindowEnabled(MainWindow()));
    SaveScreenshot("help");
    for (int i = 0; i < 3; ++i) SendMessage(help, WM_VSCROLL, SB_PAGEDOWN, 0);
    SaveScreenshot("help-end");
    HostRotateScreen();
    SaveScreenshot("help-landscape");
    HostRotateScreen();
    TapTitleBarOk(help);
  });
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));

  RunWhileModal(ShowHelp, [] {
    HWND help = GetActiveWindow();
    // The run before left its page scrolled down, so 0 here shows that no position is carried
    // over.
    EXPECT_EQ(GetScrollPos(help, SB_VERT), 0) << "each opening starts at the top";
    // Posted rather than sent, so the call returns at once and the close is handled later from the
    // message queue.
    PostMessage(help, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
}

}  // namespace
}  // namespace pulsewell
