// The handheld shell's full-screen calls.
#include "platform/ui/shell.h"

#include "platform/ui/window_internal.h"

namespace pulsewell::platform {

// The live check runs before hDlg->dialog is read, because the handle is a pointer whose memory
// DestroyTree deletes.
bool SHInitDialog(const SHINITDLGINFO* info) {
  if (info == nullptr || !IsLiveWindow(info->hDlg) || info->hDlg->dialog == nullptr) return false;
  // Without this mask bit dwFlags is ignored: the call succeeds and the dialog stays as it was.
  if ((info->dwMask & SHIDIM_FLAGS) == 0) return true;
  HWND dialog = info->hDlg;
  dialog->dialog->shellFlags = info->dwFlags;
  if ((info->dwFlags & SHIDIF_DONEBUTTON) != 0) {
    dialog->okButton = true;
    MarkScreenDirty();
  }
  if ((info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)) != 0) {
    dialog->fullScreen = true;
    const SIZE screen = ScreenSize();
    // Taken before the move because SetWindowPos sends WM_SIZE only when the size changes. A
    // dialog already at 240×320 on a portrait screen gets no message from it, so the comparison
    // below sends one.
    RECT before;
    GetWindowRect(dialog, &before);
    SetWindowPos(dialog, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The dialog lays itself out on WM_SIZE: it gets one even when its size was right already.
    if (before.right - before.left == screen.cx && before.bottom - before.top == screen.cy &&
        IsLiveWindow(dialog)) {
      RECT client;
      GetClientRect(dialog, &client);
      SendMessage(dialog, WM_SIZE, SIZE_RESTORED,
                  MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    }
  }
  return true;
}

// Only sets the flag: the window is neither moved nor repainted here and keeps its rectangle until
// something resizes it.
bool SHFullScreen(HWND window, DWORD) {
  if (!IsLiveWindow(window) || (window->style & WS_CHILD) != 0) return false;
  window->fullScreen = true;
  return true;
}

}  // namespace pulsewell::platform
