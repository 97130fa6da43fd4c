// Windows and painting: clipping to the update region, invalidation from another thread,
// erasing with the class brush, the order of posted, paint and timer messages, deferred
// moves, window scrolling and rotation.
#include <thread>

#include "platform/ui/resource.h"
#include "platform/ui/shell.h"
#include "tests/platform/ui/ui_fixture.h"

namespace pulsewell::platform::test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

using WindowTest = UiTest;

// The handler fills the whole client area on each WM_PAINT, so clipping to the update region is
// all that can keep old pixels. The first paint is red and the colour changes before the
// invalidation, which makes a green pixel proof that it was repainted.
TEST_F(WindowTest, RepaintFromAnotherThreadRedrawsOnlyTheInvalidatedRectangles) {
  Handler() = PaintWholeClient;
  PaintColour() = kRed;
  HWND window = MakeTopLevel();
  Settle();
  ASSERT_EQ(HostCaptureScreen().Pixel(120, 160), kRed);

  PaintColour() = kGreen;
  // The second thread only marks the rectangles. Joining it before Settle makes sure both are
  // pending when this thread runs the loop and paints.
  std::thread repaint([&] {
    const RECT fields[] = {{180, 190, 230, 215}, {25, 190, 75, 215}};
    for (const RECT& field : fields) EXPECT_TRUE(InvalidateRect(window, &field, false));
  });
  repaint.join();
  Settle();
  const ScreenImage screen = HostCaptureScreen();
  // Right and bottom edges are exclusive: {180, 190, 230, 215} covers columns 180 to 229 and rows
  // 190 to 214. Its corner pixels (180, 190) and (229, 214) turn green, while column 179 and row
  // 215 lie just outside.
  EXPECT_EQ(screen.Pixel(180, 190), kGreen);
  EXPECT_EQ(screen.Pixel(229, 214), kGreen);
  EXPECT_EQ(screen.Pixel(25, 200), kGreen);
  // Between and around the two rectangles the old pixels stay.
  EXPECT_EQ(screen.Pixel(120, 200), kRed);
  EXPECT_EQ(screen.Pixel(179, 190), kRed);
  EXPECT_EQ(screen.Pixel(180, 215), kRed);
  EXPECT_EQ(screen.Pixel(10, 10), kRed);
}

TEST_F(WindowTest, EraseFillsTheUpdateRegionWithTheClassBrush) {
  Handler() = PaintWholeClient;
  HWND window = MakeTopLevel();
  Settle();
  Handler() = nullptr;  // the default paint only validates
  const RECT band{0, 100, 240, 120};
  // The last argument asks for an erase. With no handler left to paint, white in the band can only
  // come from the class brush set in SetUp.
  InvalidateRect(window, &band, true);
  Settle();
  const ScreenImage screen = HostCaptureScreen();
  EXPECT_EQ(screen.Pixel(5, 110), RGB(255, 255, 255));
  EXPECT_EQ(screen.Pixel(5, 99), kRed);
  EXPECT_EQ(screen.Pixel(5, 120), kRed);
}

TEST_F(WindowTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  HWND window = MakeTopLevel();
  Settle();
  Log().clear();
  // The three messages are made ready in the reverse of the expected order, timer first and post
  // last, so delivery in order of arrival would fail the test.
  SetTimer(window, 5, 10, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the tick is due
  InvalidateRect(window, nullptr, false);
  PostMessage(window, WM_USER, 0, 0);
  MSG message;
  std::vector<UINT> order;
  while (order.size() < 3 && GetMessage(&message, nullptr, 0, 0) > 0) {
    order.push_back(message.message);
    // Dispatching matters for WM_PAINT: the default procedure validates the window there. Left
    // invalid, it would yield WM_PAINT again and the timer would not get its turn.
    DispatchMessage(&message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(MessagesTo(window, WM_TIMER), std::vector<UINT>{5});
  KillTimer(window, 5);
}

TEST_F(WindowTest, DeferredMovesTakeEffectTogetherAndSendTheSizes) {
  HWND parent = MakeTopLevel();
  HWND a = CreateWindowEx(0, L"UiTestWindow", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1,
                          nullptr, nullptr);
  HWND b = CreateWindowEx(0, L"UiTestWindow", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 2,
                          nullptr, nullptr);
  // Drops the messages sent while the children were created, so the WM_SIZE count below covers the
  // batch alone.
  Log().clear();
  HDWP batch = BeginDeferWindowPos(2);
  // Each call returns the handle to use from then on, so the result replaces batch. SWP_NOZORDER
  // makes the null insert-after window ignored.
  batch = DeferWindowPos(batch, a, nullptr, 5, 6, 30, 40, SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, nullptr, 50, 60, 20, 10, SWP_NOZORDER);
  ASSERT_NE(batch, nullptr);
  RECT rect;
  GetWindowRect(a, &rect);
  EXPECT_EQ(rect.left, 0) << "nothing moves before the batch is applied";
  ASSERT_TRUE(EndDeferWindowPos(batch));
  GetWindowRect(a, &rect);
  // GetWindowRect answers in screen coordinates with exclusive edges: 5 + 30 = 35 and 6 + 40 = 46.
  // They equal the child's own coordinates because the parent fills the screen.
  EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}),
            (std::vector<int>{5, 6, 35, 46}));
  EXPECT_EQ(MessagesTo(a, WM_SIZE).size(), 1u);
  EXPECT_EQ(GetDlgItem(parent, 2), b);
  // A dead window ends the batch.
  HDWP second = BeginDeferWindowPos(1);
  EXPECT_EQ(DeferWindowPos(second, reinterpret_cast<HWND>(0x10), nullptr, 0, 0, 1, 1, 0), nullptr);
}

TEST_F(WindowTest, ScrollWindowMovesThePixelsAndInvalidatesOnlyTheUncoveredBand) {
  HWND window = MakeTopLevel();
  Handler() = [](HWND w, UINT message, WPARAM, LPARAM, LRESULT* answer) {
    if (message != WM_PAINT) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(w, &paint);
    // Rows 0-9 red, the rest green.
    HBRUSH red = CreateSolidBrush(kRed), green = CreateSolidBrush(kGreen);
    RECT top{0, 0, 240, 10}, rest{0, 10, 240, 320};
    FillRect(dc, &top, red);
    FillRect(dc, &rest, green);
    DeleteObject(red);
    DeleteObject(green);
    EndPaint(w, &paint);
    *answer = 0;
    return true;
  };
  Settle();
  Handler() = nullptr;  // from now on a paint leaves the pixels alone
  RECT uncovered;
  // Moving the content down by 20 uncovers rows 0 to 19. Red rows 0 to 9 land on 20 to 29, and
  // green begins at row 30.
  EXPECT_EQ(ScrollWindowEx(window, 0, 20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE),
            SIMPLEREGION);
  EXPECT_EQ((std::vector<int>{uncovered.left, uncovered.top, uncovered.right, uncovered.bottom}),
            (std::vector<int>{0, 0, 240, 20}));
  RECT update;
  ASSERT_TRUE(GetUpdateRect(window, &update, false));
  EXPECT_EQ(update.bottom, 20);
  // Captured without running the loop first, so the pixels checked are those the scroll itself
  // moved.
  const ScreenImage screen = HostCaptureScreen();
  EXPECT_EQ(screen.Pixel(0, 20), kRed) << "the red rows moved down by 20";
  EXPECT_EQ(screen.Pixel(0, 29), kRed);
  EXPECT_EQ(screen.Pixel(0, 30), kGreen);
  EXPECT_EQ(ScrollWindowEx(window, 0, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE),
            NULLREGION);
}

TEST_F(WindowTest, RotationResizesFullScreenWindowsAndTellsThem) {
  HWND window = MakeTopLevel();
  SHFullScreen(window, 8);
  Settle();
  Log().clear();
  HostKeyHeld('R', true, 3);  // held down: one turn, whatever the auto-repeat
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
  const std::vector<UINT> sizes = MessagesTo(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  LPARAM lastSize = 0;
  for (const Recorded& r : Log()) {
    // MessagesTo keeps only wParam, while the new size travels in lParam, width in the low word
    // and height in the high word.
    if (r.message == WM_SIZE) lastSize = r.lParam;
  }
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(lastSize)), 320);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(lastSize)), 240);
  EXPECT_EQ(MessagesTo(window, WM_SETTINGCHANGE).size(), 1u);
  EXPECT_TRUE(MessagesTo(window, WM_KEYDOWN).empty()) << "the rotation key is the layer's";
  Settle();
  EXPECT_EQ(HostCaptureScreen().width, 320);
  HostRotateScreen();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
}

// The input comes in batches: Control is often up again before the loop reads the Q. The
// shortcut and the typed character go by the keys held at the press.
TEST_F(WindowTest, ShortcutsGoByTheModifiersHeldWhenTheKeyWentDown) {
  HWND window = MakeTopLevel();
  Settle();
  constexpr int kCmd = 4242;
  const ACCEL entries[] = {{FVIRTKEY | FNOINVERT | FCONTROL, 'Q', kCmd}};
  ASSERT_TRUE(RegisterAccelerators(GetModuleHandleForTests(), 77, entries, 1));
  HACCEL table = LoadAccelerators(GetModuleHandleForTests(), MAKEINTRESOURCE(77));
  ASSERT_NE(table, nullptr);
  struct Case {
    bool ctrl;
    bool translated;
    WPARAM character;
  };
  // With Control held, Q types control code 17 (81 - 64). The character is compared only in the
  // plain case, since a translated key skips TranslateMessage and so produces no WM_CHAR.
  for (const Case c : {Case{true, true, 17}, Case{false, false, 'q'}}) {
    Log().clear();
    HostKeyPress('Q', c.ctrl);  // Control released before anything is read
    int commands = 0;
    WPARAM typed = 0;
    MSG message{};
    while (PeekMessage(&message, nullptr, 0, 0, true)) {
      if (message.message == WM_CHAR) typed = message.wParam;
      // The accelerator must see the key before TranslateMessage does. On a match it sends
      // WM_COMMAND straight to the window, and the message must go no further.
      if (TranslateAccelerator(window, table, &message)) {
        ++commands;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
    EXPECT_EQ(commands, c.translated ? 1 : 0) << c.ctrl;
    EXPECT_EQ(MessagesTo(window, WM_COMMAND).size(), c.translated ? 1u : 0u) << c.ctrl;
    if (!c.translated) {
      EXPECT_EQ(typed, c.character);
    }
  }
}

TEST_F(WindowTest, DestroyedWindowRefusesPostsAndInvalidation) {
  HWND window = MakeTopLevel();
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
  EXPECT_FALSE(InvalidateRect(window, nullptr, true));
  // The log compares stored handle values, so it can still be searched by a handle whose window is
  // gone.
  EXPECT_EQ(MessagesTo(window, WM_DESTROY).size(), 1u);
}

}  // namespace
}  // namespace pulsewell::platform::test
