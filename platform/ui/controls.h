// The built-in controls: push buttons (owner-drawn), the drop-down list, static text and
// icon controls, a list box, and the vertical scroll bar of any window with WS_VSCROLL.
//
// Threads: user-interface thread only.
//
// Classes (names compare without regard to case; the dialog template ordinals in brackets):
// "BUTTON" (0x0080), "STATIC" (0x0082), "LISTBOX" (0x0083), "COMBOBOX" (0x0085). They are
// registered by the layer before the first window is created.
//
// Owner-drawn button: the parent gets WM_DRAWITEM (lParam a DRAWITEMSTRUCT) to draw it: with
// ODS_SELECTED when pressed (pointer down inside), without it on release and whenever the
// button repaints; WM_COMMAND (id in the low word, BN_CLICKED in the high word, the button in
// lParam) only on a release inside the button.
//
// Drop-down list (CBS_DROPDOWNLIST): a closed field showing the selection, drawn with the
// colours and brush the parent answers to WM_CTLCOLOREDIT, and an arrow; a tap opens the list
// over every other window (its height is the control's height minus the field's, it scrolls
// when the items do not fit); a tap on an item selects it and sends CBN_SELCHANGE when the
// selection changed, then CBN_SELENDOK; a tap outside closes it with CBN_SELENDCANCEL. With
// the focus (taken by a tap), Up and Down move the selection (CBN_SELCHANGE, CBN_SELENDOK),
// Enter opens or confirms, Escape closes. The font is DejaVu Sans with a 13-pixel cell.
//
// Scroll bar: WS_VSCROLL gives a window a bar at its right edge (SM_CXVSCROLL wide, outside
// the client area) that sends WM_VSCROLL to its window: SB_LINEUP/SB_LINEDOWN from the
// arrows, SB_PAGEUP/SB_PAGEDOWN from the track, SB_THUMBTRACK while the thumb is dragged (the
// track position is in the high word and in GetScrollInfo's nTrackPos), SB_THUMBPOSITION on
// its release, and SB_ENDSCROLL after every release. The window moves its content itself.
#pragma once

#include <cstdint>

#include "platform/message/message.h"
#include "platform/message/types.h"

namespace pulsewell::platform {

// Button styles and notifications.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr WORD BN_CLICKED = 0;

// Owner drawing.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};

// Static styles and messages.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_REALSIZEIMAGE = 0x0800;
// wParam IMAGE_ICON or IMAGE_BITMAP (resource.h), lParam the image; answers the previous
// image of that type (the caller owns it from then on).
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// Combo box styles, messages and notifications.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr UINT CB_ADDSTRING = 0x0143;  // lParam the string; answers its index
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;  // answers CB_ERR when none is selected
inline constexpr UINT CB_GETLBTEXT = 0x0148;  // wParam index, lParam buffer; answers length
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;  // wParam index (−1 clears); CB_ERR if out of range
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
// lParam a RECT: where the opened list lies (or will lie), in screen coordinates.
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
// wParam −1: the closed field's height; 0: the height of a row of the opened list.
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETCOMBOBOXINFO = 0x0164;  // lParam a COMBOBOXINFO
inline constexpr LRESULT CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;

// The closed field's parts, in the drop-down list's client coordinates: rcItem is where the
// selection's text is drawn (a longer text is cut at its right edge), rcButton the arrow.
struct COMBOBOXINFO {
  DWORD cbSize;
  RECT rcItem;
  RECT rcButton;
  DWORD stateButton;
  HWND hwndCombo;
  HWND hwndItem;
  HWND hwndList;  // the opened list, null while closed
};
bool GetComboBoxInfo(HWND combo, COMBOBOXINFO* info);

// List box messages (the same item store as the drop-down list, always open).
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr LRESULT LB_ERR = -1;

// Scroll bars.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
// Sets the fields named by fMask of the window's vertical bar (SB_VERT only) and returns the
// new position. The page is clamped to the range's length, and the position to nMin ..
// nMax − nPage + 1 (nMax when the page is 0). `redraw` repaints the bar.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw);
// Fills the fields named by fMask; false for a window without a bar.
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
int SetScrollPos(HWND window, int bar, int position, bool redraw);
int GetScrollPos(HWND window, int bar);
bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw);

}  // namespace pulsewell::platform
