// The built-in controls driven through the host's pointer and keys: owner-drawn buttons,
// the drop-down list and the vertical scroll bar.
#include "platform/ui/controls.h"

#include "tests/platform/ui/ui_fixture.h"

namespace pulsewell::platform::test {
namespace {

using ControlsTest = UiTest;

// Draw-item states and commands the parent saw, in order: "draw:1", "draw:0", "command:110".
std::vector<std::string> ButtonEvents() {
  // Takes the log of all windows without clearing it, so callers clear it before the input they
  // test. The mask drops the other draw-state bits, and the number after the slash is the
  // notification code, 0 for a click.
  std::vector<std::string> events;
  for (const Recorded& r : Log()) {
    if (r.message == WM_DRAWITEM) {
      events.push_back("draw:" + std::to_string(r.drawState & ODS_SELECTED));
    } else if (r.message == WM_COMMAND) {
      events.push_back("command:" + std::to_string(LOWORD(r.wParam)) + "/" +
                       std::to_string(HIWORD(r.wParam)));
    }
  }
  return events;
}

TEST_F(ControlsTest, OwnerDrawnButtonDrawsOnPressAndReleaseAndCommandsOnlyInside) {
  HWND parent = MakeTopLevel();
  CreateWindowEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 62, 227, 58, 58, parent,
                 110, nullptr, nullptr);
  // Lets the first paint happen now, so its draw is gone from the log once the loop clears it.
  Settle();
  struct Case {
    const char* name;
    POINT release;
    std::vector<std::string> expected;
  };
  // The button covers x 62 to 119 and y 227 to 284. The press at (70, 240) and the release at (90,
  // 250) are inside, (20, 20) is not.
  const Case cases[] = {
      {"release inside", {90, 250}, {"draw:1", "draw:0", "command:110/0"}},
      {"release outside", {20, 20}, {"draw:1", "draw:0"}},
  };
  for (const Case& c : cases) {
    Log().clear();
    HostPointerDown(70, 240);
    Settle();
    HostPointerMove(c.release.x, c.release.y);
    HostPointerUp(c.release.x, c.release.y);
    Settle();
    EXPECT_EQ(ButtonEvents(), c.expected) << c.name;
  }
}

// A modal dialog disables the owner while one of its buttons is held: the press ends there,
// drawn released, and the release acts nowhere.
TEST_F(ControlsTest, DisablingTheParentEndsAHeldPressWithoutACommand) {
  HWND parent = MakeTopLevel();
  CreateWindowEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 62, 227, 58, 58, parent,
                 110, nullptr, nullptr);
  Settle();
  Log().clear();
  HostPointerDown(70, 240);
  Settle();
  EnableWindow(parent, false);
  Settle();
  // Enabled again before the release, so a missing command comes from the ended press and not from
  // a parent that is still disabled.
  EnableWindow(parent, true);
  HostPointerUp(70, 240);
  Settle();
  EXPECT_EQ(ButtonEvents(), (std::vector<std::string>{"draw:1", "draw:0"}));
  // A fresh tap must work in full, which shows that the ended press left nothing held.
  Log().clear();
  HostTap(70, 240);
  Settle();
  EXPECT_EQ(ButtonEvents(), (std::vector<std::string>{"draw:1", "draw:0", "command:110/0"}));
}

TEST_F(ControlsTest, DisabledOwnerIgnoresTaps) {
  HWND parent = MakeTopLevel();
  CreateWindowEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 40, 40, parent,
                 111, nullptr, nullptr);
  Settle();
  EnableWindow(parent, false);
  Log().clear();
  // Inside the button, which spans 10 to 49 both ways, so the silence is due to the disabled
  // parent and not to a miss.
  HostTap(20, 20);
  Settle();
  EXPECT_TRUE(ButtonEvents().empty());
}

struct ComboFixture {
  HWND parent;
  HWND combo;
};

// Builds a list of seven items with id 115 and the first one chosen. The height of 100 is for the
// field and its open list together; the closed window is only as high as the field.
ComboFixture MakeCombo(UiTest& test) {
  HWND parent = test.MakeTopLevel();
  HWND combo =
      CreateWindowEx(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 25,
                     5, 175, 100, parent, 115, nullptr, nullptr);
  for (const wchar_t* name : {L"Zero", L"One", L"Two", L"Three", L"Four", L"Five", L"Six"}) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  return {parent, combo};
}

// WM_COMMAND packs the control id in the low word of wParam and the notification code in the high
// word; the id keeps other controls' commands out.
std::vector<UINT> ComboNotifications(HWND parent) {
  std::vector<UINT> codes;
  for (const Recorded& r : Log()) {
    if (r.window == parent && r.message == WM_COMMAND && LOWORD(r.wParam) == 115) {
      codes.push_back(HIWORD(r.wParam));
    }
  }
  return codes;
}

TEST_F(ControlsTest, DropDownListOpensOverOtherWindowsAndConfirmsATappedItem) {
  auto [parent, combo] = MakeCombo(*this);
  // Stands in for the parent's window procedure: returning true makes `*answer` the result, false
  // leaves the message to its usual handling. wParam carries the device context the field is about
  // to be drawn with.
  Handler() = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* answer) {
    if (message != WM_CTLCOLOREDIT) return false;
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
    // Static because the control paints with the brush after the handler has returned, and so that
    // repaints share one brush.
    static HBRUSH panel = CreateSolidBrush(RGB(0, 98, 195));
    *answer = reinterpret_cast<LRESULT>(panel);
    return true;
  };
  Settle();
  RECT field;
  GetWindowRect(combo, &field);
  EXPECT_LT(field.bottom - field.top, 30) << "the window is the closed field";
  EXPECT_EQ(HostCaptureScreen().Pixel(30, 8), RGB(0, 98, 195)) << "field in the parent's brush";
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);

  Log().clear();
  HostTap(60, 12);
  Settle();
  ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  // The open list starts one pixel below the field. The second row's middle is therefore 1 + 15 +
  // 7 = 23 pixels below field.bottom.
  const int rowHeight = 15;
  // The second row of the open list, just below the field.
  HostTap(60, field.bottom + 1 + rowHeight + rowHeight / 2);
  Settle();
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  // The list reports that it closed before it reports the new choice.
  EXPECT_EQ(ComboNotifications(parent),
            (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}));

  // Confirming the item already chosen still says so, without a change.
  Log().clear();
  HostTap(60, 12);
  Settle();
  HostTap(60, field.bottom + 1 + rowHeight / 2);  // highlighted row 0 of the scrolled view
  Settle();
  const std::vector<UINT> codes = ComboNotifications(parent);
  // Fatal, because back() must not be called on an empty vector.
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), CBN_SELENDOK);
}

TEST_F(ControlsTest, DropDownListKeysAndTapOutside) {
  auto [parent, combo] = MakeCombo(*this);
  Settle();
  HostTap(60, 12);  // takes the focus and opens
  Settle();
  HostTap(120, 300);  // outside: closes without choosing
  Settle();
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  // The log still holds the opening, so only the last code tells how the list closed.
  EXPECT_EQ(ComboNotifications(parent).back(), CBN_SELENDCANCEL);
  // The keys below go to the focused window, so the combo must keep the focus after the list
  // closes.
  EXPECT_EQ(GetFocus(), combo);

  struct Step {
    UINT key;
    LRESULT selection;
    std::vector<UINT> codes;
  };
  // The steps build on each other. On the closed field Down and Up choose at once, 0 to 1 and
  // back; Enter then opens the list, Down moves only the highlight, and the next Enter turns it
  // into choice 1. Escape closes the reopened list and keeps 1.
  const Step steps[] = {
      {VK_DOWN, 1, {CBN_SELCHANGE, CBN_SELENDOK}},
      {VK_UP, 0, {CBN_SELCHANGE, CBN_SELENDOK}},
      {VK_UP, 0, {}},  // already at the top
      {VK_RETURN, 0, {CBN_DROPDOWN}},
      {VK_DOWN, 0, {}},  // moves the highlight only
      {VK_RETURN, 1, {CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}},
      {VK_RETURN, 1, {CBN_DROPDOWN}},
      {VK_ESCAPE, 1, {CBN_CLOSEUP, CBN_SELENDCANCEL}},
  };
  for (const Step& step : steps) {
    Log().clear();
    HostKeyPress(step.key, false);
    Settle();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), step.selection) << step.key;
    EXPECT_EQ(ComboNotifications(parent), step.codes) << step.key;
  }
}

// Seven items in five rows: the wheel scrolls the open list, three rows a notch, within its
// range; on the closed field it chooses nothing.
TEST_F(ControlsTest, TheWheelScrollsTheOpenListOnly) {
  auto [parent, combo] = MakeCombo(*this);
  Settle();
  RECT field;
  GetWindowRect(combo, &field);
  // The middle of the first row: one pixel of border, then 15 / 2 = 7.
  const int firstRow = field.bottom + 1 + 15 / 2;
  HostTap(60, 12);  // takes the focus and opens
  Settle();
  ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  struct Case {
    std::vector<int> notches;  // turned while the list is open, towards the user negative
    LRESULT firstShown;
  };
  // With seven items in five rows the first row shown can be 0 to 2. One notch down asks for 3 and
  // stops at 2, a second changes nothing, one back up asks for -1 and stops at 0, and a notch up
  // from the top stays there.
  const Case cases[] = {{{-1}, 2}, {{-1, -1}, 2}, {{-1, 1}, 0}, {{1}, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    for (int notches : c.notches) {
      HostWheel(notches);
      Settle();
    }
    // Turning the wheel must not close the list, or Enter would open it instead of confirming.
    ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    // The highlight follows the pointer onto the first row shown; Enter confirms it.
    HostPointerMove(60, firstRow);
    HostKeyPress(VK_RETURN, false);
    Settle();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.firstShown) << "case " << i;
    // Each case starts from an open list scrolled to the top, whatever the case before it chose.
    HostKeyPress(VK_RETURN, false);  // opens again, from the top
    Settle();
  }
  // The last pass left the list open with item 0 chosen. Once it is closed, a notch down would
  // move to item 1 if the field took the wheel.
  HostKeyPress(VK_ESCAPE, false);
  Settle();
  Log().clear();
  HostWheel(-1);
  Settle();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_TRUE(ComboNotifications(parent).empty());
}

TEST_F(ControlsTest, ScrollInfoClampsThePositionToMaxMinusPagePlusOne) {
  HWND window = CreateWindowEx(0, L"UiTestWindow", L"", WS_VISIBLE | WS_VSCROLL, 0, 0, 240, 320,
                               nullptr, 0, nullptr, nullptr);
  struct Case {
    UINT page;
    int asked;
    int expected;
  };
  // The highest position is 67 - page + 1: 18 for a page of 50 and 28 for 40. Without a page it is
  // the range's own end, 67; a page of 100 is larger than the whole range and leaves only 0.
  const Case cases[] = {{50, 100, 18}, {40, 100, 28}, {50, -3, 0}, {0, 100, 67}, {100, 5, 0}};
  for (const Case& c : cases) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 67, c.page, c.asked, 0};
    EXPECT_EQ(SetScrollInfo(window, SB_VERT, &info, true), c.expected) << c.page << " " << c.asked;
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.expected);
  }
  RECT client;
  GetClientRect(window, &client);
  // The last case's page covers the whole range, yet the bar still takes its width from the client
  // area.
  EXPECT_EQ(client.right, 240 - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ControlsTest, ScrollBarSendsLinePageAndThumbCodes) {
  HWND window = CreateWindowEx(0, L"UiTestWindow", L"", WS_VISIBLE | WS_VSCROLL, 0, 0, 240, 320,
                               nullptr, 0, nullptr, nullptr);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 67, 50, 0, 0};
  SetScrollInfo(window, SB_VERT, &info, true);
  // Only thumb tracking is answered, by storing the tracked position, which must match the one
  // packed in wParam. Line and page codes move nothing, so the thumb is still at the top when the
  // drag starts.
  Handler() = [](HWND w, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
    if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBTRACK) {
      SCROLLINFO track{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(w, SB_VERT, &track);
      EXPECT_EQ(track.nTrackPos, HIWORD(wParam));
      SetScrollPos(w, SB_VERT, track.nTrackPos, true);
    }
    return false;
  };
  Settle();
  // Six pixels in from the window's right edge, over the scroll bar.
  const int x = 240 - 6;
  // Clears the log after reading it, so each check sees only the codes sent since the one before.
  auto codes = [&] {
    std::vector<UINT> found;
    for (UINT code : MessagesTo(window, WM_VSCROLL)) found.push_back(LOWORD(code));
    Log().clear();
    return found;
  };
  // The window is 320 high, so y 3 hits the arrow at the top and 316 the one at the bottom.
  HostTap(x, 3);
  Settle();
  EXPECT_EQ(codes(), (std::vector<UINT>{SB_LINEUP, SB_ENDSCROLL}));
  HostTap(x, 316);
  Settle();
  EXPECT_EQ(codes(), (std::vector<UINT>{SB_LINEDOWN, SB_ENDSCROLL}));
  HostTap(x, 300);  // the track below the thumb
  Settle();
  EXPECT_EQ(codes(), (std::vector<UINT>{SB_PAGEDOWN, SB_ENDSCROLL}));
  HostPointerDown(x, 20);  // the thumb at the top of the track
  HostPointerMove(x, 80);
  // Below the window's end: the held thumb goes on tracking and stops at the last position, 67 -
  // 50 + 1 = 18.
  HostPointerMove(x, 400);
  HostPointerUp(x, 400);
  Settle();
  // One track code for each of the two moves, then the final position and the end of scrolling on
  // release.
  EXPECT_EQ(codes(),
            (std::vector<UINT>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 18) << "dragged to the end";
}

}  // namespace
}  // namespace pulsewell::platform::test
