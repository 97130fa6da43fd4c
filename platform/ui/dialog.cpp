// Dialogs from binary templates (read by dialog_template.cpp): creating the dialog and its
// controls, the default dialog procedure, the modal loop and dialog units.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/ui/dialog_template.h"
#include "platform/ui/window_internal.h"

namespace pulsewell::platform {
namespace {

// A missing size means the caller vouches for the bytes (an in-memory template of its own).
constexpr size_t kUnboundedTemplate = SIZE_MAX;

// Turns a position and size into edges, still in dialog units: x 10 with cx 30 becomes left 10,
// right 40.
RECT UnitsOf(int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return RECT{x, y, x + cx, y + cy};
}

const wchar_t* ClassForOrdinal(uint16_t ordinal) {
  switch (ordinal) {
    case kButtonClassOrdinal:
      return L"BUTTON";
    case kStaticClassOrdinal:
      return L"STATIC";
    case kListBoxClassOrdinal:
      return L"LISTBOX";
    case kComboBoxClassOrdinal:
      return L"COMBOBOX";
    default:
      return nullptr;  // edit and scroll bar controls are not offered
  }
}

// Scales edges rather than sizes, so two controls that share an edge in units still share it after
// rounding. With a horizontal base of 6, x 7 gives 7 * 6 / 4 = 10.5, rounded to 11; with a
// vertical base of 13, y 14 gives 22.75, rounded to 23.
RECT ToPixels(const DialogState& dialog, const RECT& units) {
  auto x = [&](int v) {
    return static_cast<int32_t>(std::lround(double(v) * dialog.baseUnitX / 4));
  };
  auto y = [&](int v) {
    return static_cast<int32_t>(std::lround(double(v) * dialog.baseUnitY / 8));
  };
  return RECT{x(units.left), y(units.top), x(units.right), y(units.bottom)};
}

// Creates one control of a dialog whose state is already attached, since the base units and the
// font come from there. An item with an unsupported class ordinal, or whose window cannot be
// created, is passed over and the dialog goes on without it.
void CreateItem(HWND dialog, HINSTANCE instance, const DialogTemplateItem& item) {
  const bool predefined = item.className.kind == DialogTemplateName::Kind::kOrdinal;
  // Must outlive the CreateWindowEx call, because `className` may point into it.
  const std::wstring named = TemplateText(item.className);
  const wchar_t* className = predefined ? ClassForOrdinal(item.className.ordinal) : named.c_str();
  if (className == nullptr) return;
  const RECT rect = ToPixels(*dialog->dialog, UnitsOf(item.x, item.y, item.cx, item.cy));
  const std::wstring text = TemplateText(item.title);
  HWND control = CreateWindowEx(item.exStyle, className, text.c_str(), item.style | WS_CHILD,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                dialog, static_cast<HMENU>(item.id), instance, nullptr);
  if (control == nullptr) return;
  SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialog->dialog->font), 0);
  if (item.title.kind == DialogTemplateName::Kind::kOrdinal &&
      item.className.IsOrdinal(kStaticClassOrdinal)) {
    // The low five bits of a static's style hold its kind and the higher ones are flags: 0x0203 is
    // SS_CENTERIMAGE with SS_ICON, and masks to 3.
    if ((item.style & 0x1F) == SS_ICON) {
      if (HICON icon = LoadIcon(instance, MAKEINTRESOURCE(item.title.ordinal))) {
        SendMessage(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
      }
    } else if ((item.style & 0x1F) == SS_BITMAP) {
      if (HBITMAP bitmap = LoadBitmap(instance, MAKEINTRESOURCE(item.title.ordinal))) {
        SendMessage(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
      }
    }
  }
}

// Builds the dialog in a fixed order: parse, font, base units, window, state, controls,
// WM_INITDIALOG. Each step uses what the ones before it set up. Null means a bad template, a
// refused window, or a dialog destroyed during WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE instance, const void* bytes, size_t size, HWND owner,
                        DLGPROC proc, LPARAM param, bool modal) {
  if (size == kUnboundedTemplate) {
    if (const size_t registered = RegisteredSizeOf(bytes); registered != 0) size = registered;
  }
  if (bytes == nullptr) return nullptr;
  const std::optional<DialogTemplate> parsed =
      ReadDialogTemplate(std::span(static_cast<const uint8_t*>(bytes), size));
  if (!parsed) return nullptr;
  auto state = std::make_unique<DialogState>();
  state->proc = proc;
  state->modal = modal;
  state->font =
      (parsed->style & DS_SETFONT) != 0
          ? CreatePointSizeFont(TemplateText(parsed->faceName), parsed->pointSize, FW_NORMAL)
          : nullptr;
  // Records ownership before the fallback below, so that the default font is never marked as the
  // dialog's own.
  state->ownsFont = state->font != nullptr;
  if (state->font == nullptr) state->font = DefaultFont();
  FontFace* face = FaceOf(state->font);
  // At least 1, as a face that measures 0 would collapse every rectangle to nothing.
  state->baseUnitX = std::max(1, AverageLetterWidth(face));
  state->baseUnitY = std::max(1, CellHeightOf(face));
  const RECT client = ToPixels(*state, UnitsOf(parsed->x, parsed->y, parsed->cx, parsed->cy));
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  // The template's size is that of the client area, so the bar and the title are added around it.
  // A client of 200 by 100 pixels with both becomes 200 + kScrollBarWidth by 100 + kCaptionHeight.
  if ((parsed->style & WS_VSCROLL) != 0) width += kScrollBarWidth;
  if ((parsed->style & WS_CAPTION) == WS_CAPTION) height += kCaptionHeight;
  // WS_VISIBLE is held back so that the dialog stays hidden while its controls are made and
  // WM_INITDIALOG fills them.
  const DWORD style = (parsed->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  HWND dialog =
      CreateWindowEx(parsed->exStyle, kDialogClass, TemplateText(parsed->caption).c_str(), style,
                     client.left, client.top, width, height, owner, 0, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  dialog->okButton = (parsed->exStyle & WS_EX_CAPTIONOKBTN) != 0;
  // Read before the move on the next line, which leaves `state` empty. Messages that reach
  // DialogWindowProc before that move find no state and get the default handling only.
  dialog->font = state->font;
  dialog->dialog = std::move(state);
  for (const DialogTemplateItem& item : parsed->items) CreateItem(dialog, instance, item);
  // The first child with WS_TABSTOP, or null when there is none. It is only named to the procedure
  // in WM_INITDIALOG; the focus itself is not given to it here.
  HWND first = nullptr;
  for (Window* child : dialog->children) {
    if ((child->style & WS_TABSTOP) != 0) {
      first = child;
      break;
    }
  }
  if (dialog->proc != nullptr) SetFocus(dialog);
  SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The procedure may have destroyed the window while handling WM_INITDIALOG, so the handle is
  // tested before further use.
  if (!IsLiveWindow(dialog)) return nullptr;
  // A modal dialog is left hidden here; RunModal shows it after disabling the owner.
  if (!modal && (parsed->style & WS_VISIBLE) != 0) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR RunModal(HINSTANCE instance, const void* bytes, size_t size, HWND owner, DLGPROC proc,
                 LPARAM param) {
  HWND previousFocus = GetFocus();
  HWND dialog = CreateFromTemplate(instance, bytes, size, owner, proc, param, true);
  if (dialog == nullptr) return -1;
  // Remembers whether this call does the disabling, so an owner that was already disabled, perhaps
  // by an outer dialog, is not enabled at the end.
  const bool disableOwner = IsLiveWindow(owner) && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, false);
  ShowWindow(dialog, SW_SHOW);
  SetFocus(dialog);
  MSG message;
  // Liveness is tested first because any dispatched message may destroy the window and its state.
  // If EndDialog was already called during WM_INITDIALOG, the body never runs.
  while (IsLiveWindow(dialog) && !dialog->dialog->ended) {
    // Without a window filter, so the program's other windows on this thread keep getting their
    // messages while the dialog is up.
    const int got = GetMessage(&message, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has consumed the WM_QUIT, so it is posted again with its exit code; otherwise
      // the outer loop would go on waiting.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  // Copied out now, since the state that holds it belongs to the window destroyed below.
  const INT_PTR result = IsLiveWindow(dialog) ? dialog->dialog->result : 0;
  // The owner comes back before the dialog goes, so activation returns to it.
  if (disableOwner && IsLiveWindow(owner)) EnableWindow(owner, true);
  if (IsLiveWindow(owner)) SetForegroundWindow(owner);
  if (IsLiveWindow(dialog)) DestroyWindow(dialog);
  if (IsLiveWindow(previousFocus)) SetFocus(previousFocus);
  return result;
}

}  // namespace

// Offers each message to the dialog's procedure first; a nonzero answer is returned as the result,
// and 0 lets the defaults below run. After a 0 the window is tested again, because the procedure
// may have destroyed it.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = window->dialog.get();
  if (state != nullptr && state->proc != nullptr) {
    const INT_PTR answer = state->proc(window, message, wParam, lParam);
    if (answer != 0 || !IsLiveWindow(window)) return answer;
  }
  switch (message) {
    case WM_CLOSE:
      return 0;  // a dialog closes through its procedure
    case WM_KEYDOWN:
      // What a desktop's dialog manager does: Enter presses the default (the title bar's OK),
      // Escape asks the dialog to close as its close box would.
      if (wParam == VK_RETURN && window->okButton) {
        SendMessage(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      } else if (wParam == VK_ESCAPE) {
        // Sent through the window, so the procedure decides: unless it acts on WM_CLOSE, the
        // default above leaves the dialog open.
        SendMessage(window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_ERASEBKGND: {
      // Asks by way of this same window procedure, so the dialog's procedure can answer a brush.
      // If it does not, the case below answers 0 and the fill is white.
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessage(window, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(window)));
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               brush != nullptr ? brush : GetStockObject(WHITE_BRUSH));
      return 1;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

INT_PTR DialogBoxIndirectParamSized(HINSTANCE instance, const void* dialogTemplate, size_t size,
                                    HWND owner, DLGPROC proc, LPARAM param) {
  return RunModal(instance, dialogTemplate, size, owner, proc, param);
}

// With no size from the caller, the marker makes CreateFromTemplate look for a registered size.
HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(instance, dialogTemplate, kUnboundedTemplate, owner, proc, param,
                            false);
}

HWND CreateDialogIndirectParamSized(HINSTANCE instance, const void* dialogTemplate, size_t size,
                                    HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(instance, dialogTemplate, size, owner, proc, param, false);
}

// Only marks the end and hides the window. RunModal's loop notices the mark after the current
// dispatch and does the destroying, so the procedure can still use its handle after this call. A
// second call before then replaces the result.
bool EndDialog(HWND dialog, INT_PTR result) {
  if (!IsLiveWindow(dialog) || dialog->dialog == nullptr || !dialog->dialog->modal) return false;
  dialog->dialog->ended = true;
  dialog->dialog->result = result;
  ShowWindow(dialog, SW_HIDE);
  return true;
}

// Converts in place. With base units 8 and 16, the point 4, 8 becomes 8, 16.
bool MapDialogRect(HWND dialog, RECT* rect) {
  if (!IsLiveWindow(dialog) || dialog->dialog == nullptr || rect == nullptr) return false;
  *rect = ToPixels(*dialog->dialog, *rect);
  return true;
}

// A missing control also gives 0, which the caller cannot tell from a control's own answer of 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessage(control, message, wParam, lParam) : 0;
}

}  // namespace pulsewell::platform
