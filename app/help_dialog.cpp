#include "app/help_dialog.h"

#include <algorithm>

#include "app/help_text.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"

namespace pulsewell {
namespace {

using namespace pulsewell::platform;

constexpr DWORD kHelpDialogFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN |
                                   SHIDIF_FULLSCREENNOMENUBAR | SHIDIF_WANTSCROLLBAR;
static_assert(kHelpDialogFlags == 85);
constexpr COLORREF kWhite = 0xFFFFFF;

// Height of one text line of the dialog's default font, set at initialisation. Painting and
// scrolling both step by it, so one scroll line is one text line.
int lineHeight = 1;

// Sized from the client area, so it is set again whenever the dialog is resized.
void SizeScrollBar(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  const HelpScrollRange range = HelpScrollRangeFor(lineHeight, client.bottom - client.top);
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_RANGE | SIF_PAGE;
  scroll.nMin = 0;
  scroll.nMax = range.max;
  scroll.nPage = static_cast<UINT>(range.page);
  SetScrollInfo(dialog, SB_VERT, &scroll, true);
}

INT_PTR OnInitDialog(HWND dialog) {
  const SHINITDLGINFO shell{SHIDIM_FLAGS, dialog, kHelpDialogFlags};
  SHInitDialog(&shell);
  HDC dc = GetDC(dialog);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  // A zero height would divide by zero; the default font always has a cell.
  lineHeight = std::max(1, metrics.tmHeight + metrics.tmExternalLeading);
  ReleaseDC(dialog, dc);
  SizeScrollBar(dialog);
  return TRUE;
}

// The page is rebuilt on every paint; only the update rectangle reaches the screen.
INT_PTR OnPaint(HWND dialog) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(dialog, &paint);
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_POS;
  GetScrollInfo(dialog, SB_VERT, &scroll);

  HDC page = CreateCompatibleDC(dc);
  HBITMAP pageBitmap = CreateCompatibleBitmap(dc, kHelpPageWidth, kHelpPageHeight);
  HGDIOBJ previousBitmap = SelectObject(page, pageBitmap);
  HBRUSH brush = CreateSolidBrush(kPanelColour);
  SelectObject(page, brush);
  // The default pen draws a one-pixel black frame around the blue page.
  Rectangle(page, 0, 0, kHelpPageWidth, kHelpPageHeight);
  SetBkMode(page, OPAQUE);
  SetBkColor(page, kPanelColour);
  SetTextColor(page, kWhite);
  RECT textRect{10, 10, 220, 640};
  DrawTextW(page, kHelpText, -1, &textRect, DT_WORDBREAK);

  BITMAP bitmapInfo{};
  GetObject(pageBitmap, sizeof bitmapInfo, &bitmapInfo);
  const RECT& update = paint.rcPaint;
  // The source column follows the destination's, so a band that does not start at the left
  // edge still shows its own part of the page.
  BitBlt(dc, update.left, update.top, bitmapInfo.bmWidth, update.bottom - update.top, page,
         update.left, update.top + scroll.nPos * lineHeight, SRCCOPY);

  SelectObject(page, previousBitmap);
  DeleteDC(page);
  DeleteObject(pageBitmap);
  DeleteObject(brush);
  EndPaint(dialog, &paint);
  return TRUE;
}

int ScrollTarget(WORD code, const SCROLLINFO& scroll) {
  const int page = static_cast<int>(scroll.nPage);
  switch (code) {
    case SB_LINEUP:
      return scroll.nPos - 1;
    case SB_LINEDOWN:
      return scroll.nPos + 1;
    case SB_PAGEUP:
      return scroll.nPos - page;
    case SB_PAGEDOWN:
      return scroll.nPos + page;
    case SB_THUMBTRACK:
      return scroll.nTrackPos;
    default:  // SB_THUMBPOSITION, SB_TOP, SB_BOTTOM, SB_ENDSCROLL
      return scroll.nPos;
  }
}

// Moves the page to `target` lines (the scroll bar clamps it) and shows the uncovered band.
void ScrollTo(HWND dialog, int target) {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_POS;
  GetScrollInfo(dialog, SB_VERT, &scroll);
  const int oldPosition = scroll.nPos;
  scroll.nPos = target;
  SetScrollInfo(dialog, SB_VERT, &scroll, true);  // clamps to 0 .. max − page + 1
  GetScrollInfo(dialog, SB_VERT, &scroll);
  if (scroll.nPos != oldPosition) {
    ScrollWindowEx(dialog, 0, (oldPosition - scroll.nPos) * lineHeight, nullptr, nullptr, nullptr,
                   nullptr, SW_INVALIDATE);
    UpdateWindow(dialog);
  }
}

SCROLLINFO ReadScroll(HWND dialog) {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  GetScrollInfo(dialog, SB_VERT, &scroll);
  return scroll;
}

INT_PTR OnVScroll(HWND dialog, WORD code) {
  ScrollTo(dialog, ScrollTarget(code, ReadScroll(dialog)));
  return 0;
}

// The desktop's ways through the page: a line per arrow, a page per Page Up/Down, the ends
// with Home and End. Other keys are left to the dialog's default handling.
INT_PTR OnKeyDown(HWND dialog, WPARAM key) {
  const SCROLLINFO scroll = ReadScroll(dialog);
  const int page = static_cast<int>(scroll.nPage);
  switch (key) {
    case VK_UP:
      ScrollTo(dialog, scroll.nPos - 1);
      return TRUE;
    case VK_DOWN:
      ScrollTo(dialog, scroll.nPos + 1);
      return TRUE;
    case VK_PRIOR:
      ScrollTo(dialog, scroll.nPos - page);
      return TRUE;
    case VK_NEXT:
      ScrollTo(dialog, scroll.nPos + page);
      return TRUE;
    case VK_HOME:
      ScrollTo(dialog, scroll.nMin);
      return TRUE;
    case VK_END:
      ScrollTo(dialog, scroll.nMax);
      return TRUE;
    default:
      return 0;
  }
}

// Three lines a notch, as desktops scroll text.
constexpr int kLinesPerNotch = 3;

INT_PTR OnMouseWheel(HWND dialog, WPARAM wParam) {
  const int delta = static_cast<int16_t>(HIWORD(wParam));
  ScrollTo(dialog, ReadScroll(dialog).nPos - delta * kLinesPerNotch / kWheelDelta);
  return TRUE;
}

}  // namespace

void ShowHelp() {
  HINSTANCE instance = ProgramInstance();
  HRSRC resource = FindResource(instance, MAKEINTRESOURCE(kIddHelp), RT_DIALOG);
  if (resource == nullptr) return;
  const void* dialogTemplate = LockResource(LoadResource(instance, resource));
  if (dialogTemplate == nullptr) return;
  DialogBoxIndirectParamSized(instance, dialogTemplate, SizeofResource(instance, resource),
                              MainWindow(), HelpDialogProc, 0);
}

INT_PTR HelpDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_PAINT:
      return OnPaint(dialog);
    case WM_SIZE:
      SizeScrollBar(dialog);
      return 0;
    case WM_VSCROLL:
      return OnVScroll(dialog, LOWORD(wParam));
    case WM_KEYDOWN:
      return OnKeyDown(dialog, wParam);
    case WM_MOUSEWHEEL:
      return OnMouseWheel(dialog, wParam);
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return 0;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return 0;
    default:
      return 0;
  }
}

}  // namespace pulsewell
