// Dialogs built from templates in the device's binary format, modal (a nested message loop
// with the owner disabled) or modeless, and dialog-unit mapping.
//
// Threads: user-interface thread only.
//
// Template: a DLGTEMPLATE header (style, extended style, item count, x, y, cx, cy), then
// three name-or-ordinal fields (menu, class, caption), then with DS_SETFONT a 16-bit point
// size and the face name; then the items, each on a 4-byte boundary: a DLGITEMTEMPLATE
// (style, extended style, x, y, cx, cy, id), the class and title fields and a 16-bit
// creation-data size (when not 0 it counts itself). A field is 0x0000 (empty), 0xFFFF and an
// ordinal, or a zero-terminated UTF-16 string. Predefined class ordinals: 0x0080 button,
// 0x0081 edit, 0x0082 static, 0x0083 list box, 0x0084 scroll bar, 0x0085 combo box; an
// icon static's title is the icon's ordinal.
//
// Dialog units: the template font ("MS Shell Dlg" and other faces through fontconfig; the
// point size at 96 dots per inch) gives the base units: horizontal the average width of
// "A".."Z" and "a".."z", vertical the font's cell height. x is scaled by base/4, y by base/8.
// Without DS_SETFONT the default font of gdi.h gives them.
//
// Frame: with WS_CAPTION the layer draws a title bar (SM_CYCAPTION high) with the caption
// and, for WS_EX_CAPTIONOKBTN or SHIDIF_DONEBUTTON (shell.h), an "OK" button at its right
// that sends WM_COMMAND IDOK (BN_CLICKED in the high word) to the dialog. WS_VSCROLL adds the
// scroll bar of controls.h. The client area lies below the title bar and left of the bar.
// The background is white unless WM_CTLCOLORDLG answers a brush.
//
// The dialog procedure answers TRUE for a message it handled; for the others the layer's
// default handling runs (WM_CLOSE does nothing by default; WM_PAINT validates; WM_ERASEBKGND
// fills the background; a WM_KEYDOWN of Enter sends what the title bar's OK button sends, when
// there is one, and Escape sends WM_CLOSE). For WM_INITDIALOG, wParam is the control that would
// take the focus and lParam the caller's parameter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message/message.h"
#include "platform/message/types.h"

namespace pulsewell::platform {

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  int16_t x;
  int16_t y;
  int16_t cx;
  int16_t cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  int16_t x;
  int16_t y;
  int16_t cx;
  int16_t cy;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

// Runs a modal dialog from the template of `size` bytes: creates it and its controls, sends
// WM_INITDIALOG, shows it, disables the owner, and dispatches messages until EndDialog; then
// re-enables and reactivates the owner, destroys the dialog and returns EndDialog's result.
// −1 when the template is malformed or the dialog cannot be created. A WM_QUIT that arrives
// meanwhile ends the dialog (with 0) and is posted again for the outer loop.
INT_PTR DialogBoxIndirectParamSized(HINSTANCE instance, const void* dialogTemplate, size_t size,
                                    HWND owner, DLGPROC proc, LPARAM param);
// A modeless dialog from the template; null on failure. The caller destroys it.
HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamSized(HINSTANCE instance, const void* dialogTemplate, size_t size,
                                    HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog once the current message's handling returns. False for a window that
// is not a modal dialog.
bool EndDialog(HWND dialog, INT_PTR result);
// Converts dialog units to pixels with the dialog's base units (see above). False for a
// window that is not a dialog.
bool MapDialogRect(HWND dialog, RECT* rect);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace pulsewell::platform
