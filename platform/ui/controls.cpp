// The built-in classes, push buttons (owner-drawn or plain) and static text, icon and bitmap
// controls.
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// Runs the push button and static control procedures and registers them with the other built-in
// classes. Each window's state sits in its single control slot, created on first use by the
// accessor for its class. Mouse messages change the pressed flag and redraw at once, and a later
// WM_PAINT draws from the same flag. Owner-drawn buttons hand the drawing to the parent as
// WM_DRAWITEM. Static controls ask the parent for a background brush, then draw the image or text
// that their style selects.
struct ButtonState : ControlState {
  bool pressed = false;
};

struct StaticState : ControlState {
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

ButtonState& ButtonOf(HWND window) {
  if (window->control == nullptr) window->control = std::make_unique<ButtonState>();
  return static_cast<ButtonState&>(*window->control);
}

// The cast is unchecked, so a window must stay with one accessor: calling this on a button's
// window would read a ButtonState as a StaticState.
StaticState& StaticOf(HWND window) {
  if (window->control == nullptr) window->control = std::make_unique<StaticState>();
  return static_cast<StaticState&>(*window->control);
}

// The button kind is a number in the low four bits, not a set of flags, so it is masked and
// compared whole: 0x5001000B gives 0x0B, which is BS_OWNERDRAW.
bool IsOwnerDrawn(const Window* window) {
  return (window->style & 0x0F) == BS_OWNERDRAW;
}

void DrawButton(HWND window, HDC dc, UINT action) {
  const bool pressed = ButtonOf(window).pressed;
  RECT client;
  GetClientRect(window, &client);
  if (IsOwnerDrawn(window)) {
    DRAWITEMSTRUCT item{ODT_BUTTON,
                        static_cast<UINT>(window->id),
                        0,
                        action,
                        pressed ? ODS_SELECTED : 0u,
                        window,
                        dc,
                        client,
                        0};
    // The states combine, so a button that is disabled while pressed reports 0x0001 | 0x0004 =
    // 0x0005.
    if (!window->enabled) item.itemState |= ODS_DISABLED;
    SendMessage(GetParent(window), WM_DRAWITEM, static_cast<WPARAM>(window->id),
                reinterpret_cast<LPARAM>(&item));
    return;
  }
  HBRUSH face = CreateSolidBrush(pressed ? RGB(160, 160, 160) : RGB(224, 224, 224));
  HGDIOBJ oldBrush = SelectObject(dc, face);
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  // The brush must leave the device context before it is deleted, because GDI does not delete a
  // selected object properly.
  SelectObject(dc, oldBrush);
  DeleteObject(face);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, window->text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Draws at once, outside the paint cycle, as the device does on press and release.
void DrawButtonNow(HWND window) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  DrawButton(window, dc, ODA_SELECT);
  ReleaseDC(window, dc);
}

void PaintStatic(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(window, &client);
  // The background is filled whatever the kind, so an icon or bitmap control without an image
  // still paints as an empty field.
  FillRect(dc, &client, ControlBackground(window, dc, WM_CTLCOLORSTATIC));
  const DWORD kind = window->style & 0x1F;
  StaticState& state = StaticOf(window);
  if (kind == SS_ICON && state.icon != nullptr) {
    SIZE size{0, 0};
    GetIconSize(state.icon, &size);
    const bool centre = (window->style & SS_CENTERIMAGE) != 0;
    // Half the spare space goes on each side: a 32-pixel icon in a client 100 wide starts at 34.
    // In a client 20 wide it starts at -6 and loses both edges.
    DrawIcon(dc, centre ? (client.right - size.cx) / 2 : 0,
             centre ? (client.bottom - size.cy) / 2 : 0, state.icon);
  } else if (kind == SS_BITMAP && state.bitmap != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, state.bitmap);
    const SIZE size = LogicalSizeOf(state.bitmap);
    BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
  } else if (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT ||
             kind == SS_LEFTNOWORDWRAP) {
    SetBkMode(dc, TRANSPARENT);
    UINT format = kind == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    if (kind == SS_CENTER) format |= DT_CENTER;
    if (kind == SS_RIGHT) format |= DT_RIGHT;
    DrawTextW(dc, window->text.c_str(), -1, &client, format);
  }
  EndPaint(window, &paint);
}

}  // namespace

// The default colours are set before the parent is asked, so its handler can replace them on the
// same device context. A null answer, which a dialog gives when its procedure declines, becomes
// the white brush.
HBRUSH ControlBackground(HWND control, HDC dc, UINT message) {
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  HWND parent = GetParent(control);
  auto answer = reinterpret_cast<HBRUSH>(SendMessage(parent, message, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(control)));
  return answer != nullptr ? answer : GetStockObject(WHITE_BRUSH);
}

void EnsureBuiltInClasses() {
  static bool registered = false;
  if (registered) return;
  // Set before the registrations, so a nested call returns at once. The flag has no lock and
  // relies on the user-interface thread being the only caller.
  registered = true;
  RegisterBuiltInClass(L"BUTTON", ButtonProc, nullptr);
  RegisterBuiltInClass(L"STATIC", StaticProc, nullptr);
  RegisterBuiltInClass(L"COMBOBOX", ComboBoxProc, nullptr);
  RegisterBuiltInClass(kComboListClass, ComboListProc, GetStockObject(WHITE_BRUSH));
  RegisterBuiltInClass(L"LISTBOX", ListBoxProc, GetStockObject(WHITE_BRUSH));
  RegisterBuiltInClass(kDialogClass, DialogWindowProc, GetStockObject(WHITE_BRUSH));
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (dc != nullptr) DrawButton(window, dc, ODA_DRAWENTIRE);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The flag must change before the redraw, because DrawButton reads it to choose the pressed
      // look.
      ButtonOf(window).pressed = true;
      DrawButtonNow(window);
      return 0;
    case WM_LBUTTONUP: {
      ButtonState& state = ButtonOf(window);
      // A release counts only after a press on this button. One that follows WM_CANCELMODE or
      // began elsewhere sends no click.
      if (!state.pressed) return 0;
      state.pressed = false;
      DrawButtonNow(window);
      RECT client;
      GetClientRect(window, &client);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Drawing an owner-drawn button runs the parent's code, which may destroy the button, so it
      // is checked again before the click. Coordinates are signed: a release 5 pixels left of the
      // button gives x = -5 and no click.
      if (IsLiveWindow(window) && PtInRect(&client, at)) {
        SendMessage(GetParent(window), WM_COMMAND,
                    MAKEWPARAM(static_cast<WORD>(window->id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(window));
      }
      return 0;
    }
    case WM_CANCELMODE: {
      ButtonState& state = ButtonOf(window);
      if (!state.pressed) return 0;
      state.pressed = false;
      DrawButtonNow(window);
      return 0;
    }
    case WM_ENABLE:
      // An owner-drawn button's parent learns of the new state through ODS_DISABLED in the repaint
      // this causes.
      InvalidateRect(window, nullptr, false);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintStatic(window);
      return 0;
    // Icon and bitmap are kept separately, and setting one leaves the other in place. The style,
    // not the last image set, decides which is painted. Another image type changes neither and
    // answers 0.
    case STM_SETIMAGE: {
      StaticState& state = StaticOf(window);
      LRESULT previous = 0;
      if (wParam == IMAGE_ICON) {
        previous = reinterpret_cast<LRESULT>(state.icon);
        state.icon = reinterpret_cast<HICON>(lParam);
      } else if (wParam == IMAGE_BITMAP) {
        previous = reinterpret_cast<LRESULT>(state.bitmap);
        state.bitmap = reinterpret_cast<HBITMAP>(lParam);
      }
      InvalidateRect(window, nullptr, true);
      return previous;
    }
    case STM_GETIMAGE: {
      StaticState& state = StaticOf(window);
      if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(state.icon);
      if (wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(state.bitmap);
      return 0;
    }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace pulsewell::platform
