// The handheld shell's calls: full-screen dialog initialisation and the full-screen call for
// a top-level window.
//
// Threads: user-interface thread only.
//
// This screen has no taskbar, input panel or menu bar: full screen is the whole emulated
// screen (below the dialog's own title bar for dialogs). The SIP and menu-bar flags are
// accepted and recorded; they change nothing visible. A window sized full screen follows the
// screen's rotation (host.h).
#pragma once

#include <cstdint>

#include "platform/message/types.h"

namespace pulsewell::platform {

inline constexpr DWORD SHIDIM_FLAGS = 0x0001;
inline constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
inline constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
inline constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
inline constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
inline constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
inline constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;
inline constexpr DWORD SHIDIF_WANTSCROLLBAR = 0x0040;

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

// With SHIDIM_FLAGS: SHIDIF_DONEBUTTON shows the title bar's OK button; SHIDIF_SIZEDLG and
// SHIDIF_SIZEDLGFULLSCREEN size the dialog to the whole screen (WM_SIZE follows, and again on
// every rotation); SHIDIF_WANTSCROLLBAR keeps the dialog's WS_VSCROLL bar. False for a window
// that is not a dialog.
bool SHInitDialog(const SHINITDLGINFO* info);

inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;
// Records the state for a top-level window and marks it full screen (it follows rotation).
// False for a child or a destroyed window.
bool SHFullScreen(HWND window, DWORD state);

}  // namespace pulsewell::platform
